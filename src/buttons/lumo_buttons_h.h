#pragma once

#include <QString>
#include <QWidget>

// The program's own owner-drawn button. Every button of every window is one of these.
// NOLINTNEXTLINE(readability-identifier-naming): the windows address it by this name.
class lumoButtons_H : public QWidget {
    Q_OBJECT

public:
    // `index` is the element's place in a control array (-1 for a single button).
    explicit lumoButtons_H(QWidget* parent = nullptr, int index = -1);
    ~lumoButtons_H() override;

    int Index() const { return index_; }

    QString Caption() const { return caption_; }
    void setCaption(const QString& sCaption);

    // 0 left, 1 right, 2 centre.
    int CaptionAlign() const { return captionAlign_; }
    void setCaptionAlign(int nAlign);

    bool Enabled() const { return isEnabled(); }
    void setEnabled(bool bEnabled);

    bool Visible() const { return isVisible(); }

    QString Tag() const { return tag_; }
    void setTag(const QString& tag) { tag_ = tag; }

    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString& text) { setToolTip(text); }

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    int index_;
    QString caption_;
    int captionAlign_ = 2;
    QString tag_;
    bool pressed_ = false;
};
