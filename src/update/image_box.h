#pragma once

#include <QLabel>
#include <QString>
#include <map>

// An image box: shows a picture at its own size (no stretching) and carries a Tag.
// Left and Top are in twips, like every position on the windows.
class ImageBox : public QLabel {
    Q_OBJECT

public:
    explicit ImageBox(QWidget* parent);

    float Left() const { return left_; }
    float Top() const { return top_; }
    void setLeft(float twips);
    void setTop(float twips);

    QImage Picture() const { return picture_; }
    // The box takes the picture's size.
    void setPicture(const QImage& picture);

    QString Tag;

private:
    void place();

    float left_ = 0;
    float top_ = 0;
    QImage picture_;
};

// A control array of image boxes addressed by Index. Element 0 is the designed one; the
// others are made at run time as copies of it and removed again with Unload. The boxes
// belong to their window; the array only addresses them.
class ImageBoxArray {
public:
    explicit ImageBoxArray(ImageBox* first);

    int Count() const { return int(boxes_.size()); }
    // Element `index`, or nullptr when there is none.
    ImageBox* operator[](int index) const;

    // Creates element `index` with element 0's settings, hidden. Returns nullptr when the
    // index is in use or out of range.
    ImageBox* Load(int index);
    // Removes a run-time element; element 0 stays.
    void Unload(int index);

private:
    std::map<int, ImageBox*> boxes_;
};
