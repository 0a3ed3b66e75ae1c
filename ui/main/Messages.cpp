#include "Messages.h"

#include <QMessageBox>

namespace Unit1 {

namespace {

MessageHook& hook()
{
    static MessageHook instance;
    return instance;
}

QString& plainCaption()
{
    static QString caption = QStringLiteral("Veltrane");
    return caption;
}

} // namespace

void setPlainCaption(const QString& caption) { plainCaption() = caption; }

void setMessageHook(MessageHook newHook) { hook() = std::move(newHook); }

QString messageTextForDisplay(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void showMessage(QWidget* parent, MessageKind kind, const QString& text)
{
    if (hook()) {
        hook()(kind, text);
        return;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption = plainCaption();
    switch (kind) {
    case MessageKind::Plain:
        break;
    case MessageKind::Information:
        icon = QMessageBox::Information;
        caption = QStringLiteral("Information");
        break;
    case MessageKind::Warning:
        icon = QMessageBox::Warning;
        caption = QStringLiteral("Warning");
        break;
    case MessageKind::Error:
        icon = QMessageBox::Critical;
        caption = QStringLiteral("Error");
        break;
    }
    QMessageBox box(icon, caption, messageTextForDisplay(text), QMessageBox::Ok, parent);
    // Texts such as "Project <Veltrane> ..." must never be taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace Unit1
