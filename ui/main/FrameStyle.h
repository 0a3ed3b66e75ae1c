#pragma once
// The application's style with two changes for the main window's sort submenu and table header:
// a check item that is not checked draws nothing in the check column (the mark shows on the
// active choice alone), and a header caption beside a picture (the sort arrow) is cut to the room
// the picture leaves, so that the picture never covers it.
#include <QProxyStyle>

namespace Unit1 {

class TFrameStyle : public QProxyStyle {
    Q_OBJECT
public:
    TFrameStyle(); // over a new instance of the application's style

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

} // namespace Unit1
