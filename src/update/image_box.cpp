/*
 * Places a QLabel-based picture box by twips, converted to pixels for its own widget, and keeps an
 * index-to-box map whose run-time elements copy element 0.
 */
#include "update/image_box.h"

#include "support/twips.h"

#include <QPixmap>

ImageBox::ImageBox(QWidget* parent) : QLabel(parent)
{
    setScaledContents(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The box has zero size until a picture gives it one.
    resize(0, 0);
}

void ImageBox::setLeft(float twips)
{
    left_ = twips;
    place();
}

void ImageBox::setTop(float twips)
{
    top_ = twips;
    place();
}

void ImageBox::setPicture(const QImage& picture)
{
    picture_ = picture;
    setPixmap(QPixmap::fromImage(picture));
    resize(picture.size());
}

void ImageBox::place()
{
    const double tpp = vistrelo::twipsPerPixel(this);
    // Runs after each coordinate change, so the box moves at once and the other coordinate stays
    // as it was.
    move(vistrelo::twipsToPixels(left_, tpp), vistrelo::twipsToPixels(top_, tpp));
}

ImageBoxArray::ImageBoxArray(ImageBox* first)
{
    boxes_[0] = first;
}

ImageBox* ImageBoxArray::operator[](int index) const
{
    const auto it = boxes_.find(index);
    return it == boxes_.end() ? nullptr : it->second;
}

ImageBox* ImageBoxArray::Load(int index)
{
    const ImageBox* first = (*this)[0];
    // Gives nothing for index 0 or below, for an index in use, or when element 0 is null. The new
    // box shares element 0's parent and stays hidden.
    if (index <= 0 || boxes_.count(index) || !first)
        return nullptr;
    auto* box = new ImageBox(first->parentWidget());
    box->hide();
    box->setLeft(first->Left());
    box->setTop(first->Top());
    box->setPicture(first->Picture());
    box->Tag = first->Tag;
    boxes_[index] = box;
    return box;
}

void ImageBoxArray::Unload(int index)
{
    if (index <= 0)
        return;
    const auto it = boxes_.find(index);
    if (it == boxes_.end())
        return;
    // Unload deletes the box itself, not only its entry.
    delete it->second;
    boxes_.erase(it);
}
