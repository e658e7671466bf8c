// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QRect>

class QWidget;

// bounds moved up and left only as far as it takes to lie inside area; to
// area's top left corner where it is wider or higher than area.
QRect movedInside(const QRect &bounds, const QRect &area);

// Keeps a top-level window's stored place and size for its outer frame. Qt
// sizes a window without its frame, and the frame becomes known only once a
// window manager has framed the shown window; then the client area is shrunk
// by the frame, once, so that the frame ends up at the stored bounds.
class OuterFrameKeeper : public QObject {
    Q_OBJECT

public:
    OuterFrameKeeper(QWidget *window, const QRect &outerBounds);

    // Places the window before it is first shown.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitToFrame();

    QWidget *window_;
    QRect outerBounds_;
    bool fitted_ = false;
};
