/*
 * Turns one record into a window of tabs and copies from whichever tab is in front. The
 * constructor takes the record over and passes each of its views to makeView, which renders it
 * once, as a TPixelView or a read-only text edit; copying then reads that widget rather than
 * rendering again. Ctrl+C arrives by two routes, the window's action and the event filter on the
 * text edits, and both end in CopyViewItemClick.
 */
#include "Viewer.h"

#include <QAction>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Cp1252Text.h"
#include "PixelView.h"
#include "Vars.h"

namespace Viewer {

namespace {

QImage toImage(const content::Picture& picture)
{
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < picture.width; ++x)
            line[x] = picture.at(x, y);
    }
    return image;
}

const char* objectNameOf(content::ContentView view)
{
    switch (view) {
    case content::ContentView::Basic:
        return "ViewerBasic";
    case content::ContentView::Picture:
        return "ViewerPicture";
    case content::ContentView::FontSheet:
        return "ViewerFont";
    case content::ContentView::Text:
        return "ViewerText";
    case content::ContentView::Hex:
        return "ViewerHex";
    }
    // The switch has no default, so a compiler can warn when a view is added without a name; this
    // return covers a value outside the enumeration.
    return "";
}

// The system's fixed font, with a font for the characters it may lack after it: the circled
// letters that stand for the UDGs of a BASIC listing are in few fonts, Symbola among them. The
// fixed font is named by the family it resolves to, since a name that is only an alias of one
// ("monospace") would let the fallback be taken for the whole text.
QFont viewFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamilies({QFontInfo(font).family(), QStringLiteral("Symbola")});
    return font;
}

QString titleOf(const content::RecordContent& record)
{
    QString name = veltrane::fromCp1252(record.Name);
    // A name of nothing but blanks counts as none: a tape record with index 3 is then titled
    // "Block 3", on other media "File 3". Any other name keeps its own spacing.
    if (name.trimmed().isEmpty()) {
        const char* what = record.MediaType == zxMedia::mtTape ? "Block " : "File ";
        name = QString::fromLatin1(what) + QString::number(record.Index);
    }
    return name + QStringLiteral(" - ") + QString::fromLatin1(Vars::ProductName);
}

} // namespace

TViewerForm::TViewerForm(content::RecordContent record, QWidget* parent)
    : QWidget(parent, Qt::Window), m_record(std::move(record))
{
    setObjectName(QStringLiteral("ViewerForm"));
    // Closing deletes the window, so it must be created with new, and pointers to it are stale
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // Reads the member, since the parameter has been moved from by now.
    setWindowTitle(titleOf(m_record));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("ViewerTabs"));
    m_tabs->setDocumentMode(true);
    for (const content::ContentView view : m_record.Views) {
        // Tabs follow the order of Views one for one: SaveViewItemClick uses the tab's index to
        // look up the view, so an extra or reordered tab would save the wrong one.
        const int tab = m_tabs->addTab(makeView(view), QString::fromLatin1(content::ContentViewName(view)));
        if (view == content::StartingView(m_record))
            m_tabs->setCurrentIndex(tab);
    }

    m_status = new QLabel(QString::fromStdString(content::RecordStatus(m_record)), this);
    m_status->setObjectName(QStringLiteral("ViewerStatus"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setContentsMargins(4, 2, 4, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(m_status);

    auto* copy = new QAction(QStringLiteral("&Copy"), this);
    copy->setObjectName(QStringLiteral("CopyViewItem1"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WindowShortcut);
    connect(copy, &QAction::triggered, this, &TViewerForm::CopyViewItemClick);
    // The action sits in no menu here; adding it to the window is what makes its shortcut work.
    addAction(copy);

    auto* save = new QAction(QStringLiteral("&Save..."), this);
    save->setObjectName(QStringLiteral("SaveViewItem1"));
    save->setShortcut(QKeySequence::Save);
    save->setShortcutContext(Qt::WindowShortcut);
    connect(save, &QAction::triggered, this, &TViewerForm::SaveViewItemClick);
    addAction(save);

    auto* closing = new QAction(QStringLiteral("C&lose"), this);
    closing->setObjectName(QStringLiteral("CloseViewItem1"));
    closing->setShortcut(QKeySequence(Qt::Key_Escape));
    closing->setShortcutContext(Qt::WindowShortcut);
    connect(closing, &QAction::triggered, this, &QWidget::close);
    addAction(closing);

    // A viewer opened by Enter is read with the keys at once: the view it opens on, where it is a text,
    // takes the keys rather than the tab bar.
    if (QWidget* first = m_tabs->currentWidget(); first && first->focusPolicy() != Qt::NoFocus)
        first->setFocus();

    // The search goes down through all levels, to the inner viewports of the text edits as well,
    // so it has to come after the tabs and the status line are built.
    for (QWidget* widget : findChildren<QWidget*>())
        widget->setAcceptDrops(false);
    resize(600, 480);
}

QWidget* TViewerForm::makeView(content::ContentView view)
{
    // Created without a parent: addTab in the constructor takes ownership.
    QWidget* widget = nullptr;
    if (view == content::ContentView::Picture || view == content::ContentView::FontSheet) {
        widget = new TPixelView(toImage(content::RecordPicture(m_record, view)));
    } else {
        std::string text;
        if (view == content::ContentView::Basic)
            text = content::BasicViewText(m_record);
        else if (view == content::ContentView::Text)
            text = content::TextViewText(m_record);
        else
            text = content::HexViewText(m_record);
        auto* edit = new QPlainTextEdit;
        edit->setReadOnly(true);
        // Only the text view wraps at the window's edge; BASIC and hex lines stay whole and scroll
        // sideways.
        edit->setLineWrapMode(view == content::ContentView::Text ? QPlainTextEdit::WidgetWidth
                                                                 : QPlainTextEdit::NoWrap);
        edit->setFont(viewFont());
        // The length is passed along, so a zero byte in the text does not cut it short.
        edit->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        // The text view would copy only a selection and nothing without one: the window decides.
        edit->installEventFilter(this);
        widget = edit;
    }
    widget->setObjectName(QString::fromLatin1(objectNameOf(view)));
    return widget;
}

// A Ctrl+C in a text edit comes through twice. Accepting the ShortcutOverride keeps the key from
// the window's shortcut and has it delivered as a KeyPress, and that one does the copying.
// Returning true both times keeps the edit from running its own copy afterwards.
bool TViewerForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            if (event->type() == QEvent::KeyPress)
                CopyViewItemClick();
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TViewerForm::CopyViewItemClick()
{
    QWidget* shown = m_tabs->currentWidget();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // With no tab at all both casts give null, and the clipboard keeps what it had.
    if (auto* picture = qobject_cast<TPixelView*>(shown)) {
        clipboard->setImage(picture->image());
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(shown)) {
        const QTextCursor cursor = edit->textCursor();
        QString text = cursor.hasSelection() ? cursor.selectedText() : edit->toPlainText();
        // selectedText() separates lines with U+2029 instead of a newline, which would paste badly
        // elsewhere; toPlainText() already has newlines and passes through unchanged.
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        clipboard->setText(text);
    }
}

} // namespace Viewer
