/*
 * Shows a text in a blocking box with one OK button, or hands it to the hook when one is set. The
 * hook and the plain caption are shared by the whole program and live in function-local statics,
 * built on first use. The hook gets the text unchanged; only the box path converts line ends.
 */
#include "Messages.h"

#include <QMessageBox>

namespace Unit1 {

namespace {

MessageHook& hook()
{
    static MessageHook instance;
    return instance;
}

QString& caption()
{
    static QString title = QStringLiteral("Veltrane");
    return title;
}

} // namespace

void setPlainCaption(const QString& text) { caption() = text; }

QString plainCaption() { return caption(); }

void setMessageHook(MessageHook newHook) { hook() = std::move(newHook); }

QString messageTextForDisplay(const QString& text)
{
    QString shown = text;
    // Pairs go first: replacing lone returns before them would turn "a\r\nb" into "a\n\nb", with
    // an extra blank line.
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
    // The plain caption stands unless the kind sets its own.
    QString boxCaption = caption();
    switch (kind) {
    case MessageKind::Plain:
        break;
    case MessageKind::Information:
        icon = QMessageBox::Information;
        boxCaption = QStringLiteral("Information");
        break;
    case MessageKind::Warning:
        icon = QMessageBox::Warning;
        boxCaption = QStringLiteral("Warning");
        break;
    case MessageKind::Error:
        icon = QMessageBox::Critical;
        boxCaption = QStringLiteral("Error");
        break;
    }
    QMessageBox box(icon, boxCaption, messageTextForDisplay(text), QMessageBox::Ok, parent);
    // Texts such as "Project <Veltrane> ..." must never be taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace Unit1
