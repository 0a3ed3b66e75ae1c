#pragma once
// Every message box of the main window goes through here, so tests can read what would
// have been shown instead of answering a modal box.
#include <functional>

#include <QString>

class QWidget;

namespace Unit1 {

enum class MessageKind {
    Plain,       // caption: the application title, no icon
    Information, // "Information"
    Warning,     // "Warning"
    Error,       // "Error"
};

// Texts keep their carriage returns; the box shows each one as a line break.
using MessageHook = std::function<void(MessageKind kind, const QString& text)>;

// While a hook is set no box is shown; pass an empty hook to show boxes again.
void setMessageHook(MessageHook hook);

// Caption of plain boxes: the application title ("Veltrane", or the open image's name).
void setPlainCaption(const QString& caption);
QString plainCaption();

// Shows one modal box with a single OK button (or hands the text to the hook).
void showMessage(QWidget* parent, MessageKind kind, const QString& text);

// Carriage returns, alone or before a line feed, become line feeds.
QString messageTextForDisplay(const QString& text);

} // namespace Unit1
