/*
 * Builds and inspects the surroundings in which the window tests run the real main window.
 * TestWindow ties the parts together: it switches to a private settings folder, creates the form
 * on its own medium while its Capture collects reports and message boxes, and on the way out
 * destroys the form before emptying the settings. The package functions read the built package
 * into memory, drop or swap entries and write the result for a window to start from. The lookup
 * functions reach the form's controls by object name, and whenShown acts on modal dialogs from a
 * timer, so it has to be called before the action that opens the dialog.
 */
#include "GuiTestSupport.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWindow>

#include "GuiReportSink.h"

namespace guitest {

namespace {

// Writes the lowest byte first, whatever the byte order of the host: 300 becomes 2C 01 00 00. The
// four bytes must exist already.
void put32(Bytes& out, std::size_t at, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

// The counterpart of put32: it starts at the highest byte and shifts in an unsigned value, so
// negative numbers come back unchanged.
std::int32_t get32(const QByteArray& in, qsizetype at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(in.at(at + i));
    return static_cast<std::int32_t>(value);
}

} // namespace

QString builtBinFolder() { return qEnvironmentVariable("VELTRANE_BINARY_DIR") + QStringLiteral("/bin"); }

QString builtPackagePath() { return builtBinFolder() + QStringLiteral("/newpak1.pak"); }

// The header holds the directory's offset at byte 4 and its length at byte 8. Each directory entry
// takes 64 bytes: 56 for the name, then the offset and the size of the data, both counted in bytes
// from the start of the file. A directory at 1000 of length 128 gives entries at 1000 and 1064.
std::vector<PackageEntry> readPackage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    const QByteArray all = file.readAll();
    const std::int32_t directory = get32(all, 4);
    const std::int32_t length = get32(all, 8);
    std::vector<PackageEntry> entries;
    // A remainder shorter than 64 bytes at the end of the directory is no entry.
    for (std::int32_t p = directory; p + 64 <= directory + length; p += 64) {
        const char* field = all.constData() + p;
        PackageEntry entry;
        // Bounded, because a name that fills all 56 bytes has no terminating zero.
        entry.name.assign(field, strnlen(field, 56));
        const std::int32_t offset = get32(all, p + 56);
        const std::int32_t size = get32(all, p + 60);
        entry.data.assign(all.constData() + offset, all.constData() + offset + size);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The data goes first and the directory last, when the offsets are known; the header is filled in
// at the end. Two entries of 10 and 20 bytes lie at 12 and 22, with the directory at 42 and a
// length of 128.
Bytes writePackage(const std::vector<PackageEntry>& entries)
{
    Bytes out(12, 0);
    out[0] = 'P';
    out[1] = 'A';
    out[2] = 'C';
    out[3] = 'K';
    std::vector<std::int32_t> offsets;
    for (const auto& entry : entries) {
        offsets.push_back(static_cast<std::int32_t>(out.size()));
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    }
    const auto directory = static_cast<std::int32_t>(out.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t at = out.size();
        out.resize(at + 64, 0);
        // At most 55 bytes are copied into the zeroed field, so the name stays terminated; a
        // longer one is cut.
        std::memcpy(out.data() + at, entries[i].name.data(), std::min<std::size_t>(entries[i].name.size(), 55));
        put32(out, at + 56, offsets[i]);
        put32(out, at + 60, static_cast<std::int32_t>(entries[i].data.size()));
    }
    put32(out, 4, directory);
    put32(out, 8, static_cast<std::int32_t>(entries.size() * 64));
    return out;
}

Bytes bitmapBytes(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return Bytes(data.begin(), data.end());
}

// Names are compared exactly. An entry listed in both arguments is dropped, and a name that the
// package does not hold changes nothing: replaced adds no entries.
void writeChangedPackage(const imagebuilders::TempDir& folder, const std::vector<std::string>& without,
                         const std::map<std::string, Bytes>& replaced)
{
    std::vector<PackageEntry> kept;
    for (auto& entry : readPackage(builtPackagePath())) {
        if (std::find(without.begin(), without.end(), entry.name) != without.end())
            continue;
        const auto swap = replaced.find(entry.name);
        if (swap != replaced.end())
            entry.data = swap->second;
        kept.push_back(std::move(entry));
    }
    folder.write("newpak1.pak", writePackage(kept));
}

// May be called repeatedly: the folder is created on the first call and shared by the later ones.
// It has to run before a QSettings object is created, since a new path does not reach objects that
// exist already.
void useTestSettings()
{
    QStandardPaths::setTestModeEnabled(true);
    // One folder per process, removed at exit: CTest runs the cases of one program side by side.
    static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/veltrane-settings-") +
                                      QCoreApplication::applicationName() + QStringLiteral("-XXXXXX"));
    if (!folder.isValid())
        throw std::runtime_error("cannot create a settings folder: " + folder.errorString().toStdString());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
}

void clearSettings()
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orlambe"),
                       QStringLiteral("Veltrane"));
    settings.clear();
    // Writes the emptied state out at once.
    settings.sync();
}

// An INI file marks byte arrays, so a value stored as ordinary text comes back with another type
// and gives the null array.
QByteArray storedSetting(const char* name)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orlambe"),
                       QStringLiteral("Veltrane"));
    const QVariant value = settings.value(QString::fromLatin1(name));
    if (value.metaType().id() != QMetaType::QByteArray)
        return {};
    return value.toByteArray();
}

// The sink is declared before the guard that installs it, so it exists first and goes last. The
// hook keeps a pointer to this object, which is one reason why copying is ruled out.
Capture::Capture() : m_guard(m_sink)
{
    Unit1::setMessageHook([this](Unit1::MessageKind kind, const QString& text) { m_messages.push_back({kind, text}); });
}

// Clears the hook instead of putting an earlier one back, so two captures must not overlap.
Capture::~Capture() { Unit1::setMessageHook({}); }

QStringList Capture::reportTexts() const
{
    QStringList texts;
    for (const auto& report : m_sink.reports)
        texts << Unit1::reportText(report); // as the window's sink shows it
    return texts;
}

void Capture::clear()
{
    m_sink.reports.clear();
    m_messages.clear();
}

// The number has at least three digits: 7 reads 007. The cause is inserted last, so a percent sign
// and digit inside it are not taken for a placeholder.
QString unitReport(const char* unit, int id, const QString& cause)
{
    return QStringLiteral("Unit '%1' reports exception. Message ID: #%2\r\rCauson: %3.")
        .arg(QString::fromLatin1(unit))
        .arg(id, 3, 10, QLatin1Char('0'))
        .arg(cause);
}

QString productReport(int id, const QString& cause)
{
    return QStringLiteral("'Veltrane' reports exception. Message ID: #%1\r\rCauson: %2.")
        .arg(id, 3, 10, QLatin1Char('0'))
        .arg(cause);
}

// The capture is a member declared before the form, so it already listens when start() runs. The
// settings folder is set first because the form is created over it.
TestWindow::TestWindow(const QStringList& arguments, int colourDepth, const QString& packageFolder)
    : m_colourDepth(colourDepth), m_packageFolder(packageFolder.isEmpty() ? builtBinFolder() : packageFolder)
{
    useTestSettings();
    start(arguments);
}

// In this order, so that settings stored while the window goes down are emptied too.
TestWindow::~TestWindow()
{
    destroy();
    clearSettings();
}

void TestWindow::start(const QStringList& arguments)
{
    Unit1::StartupOptions options;
    options.packageFolder = m_packageFolder;
    options.colourDepth = m_colourDepth;
    options.arguments = arguments;
    m_form = std::make_unique<Unit1::TForm1>(m_media, options);
}

bool TestWindow::showExposed()
{
    // The result is false when the wait times out.
    m_form->show();
    return QTest::qWaitForWindowExposed(m_form.get());
}

bool TestWindow::showActive()
{
    m_form->show();
    return QTest::qWaitForWindowActive(m_form.get());
}

// The old window goes before the medium is reset under it.
void TestWindow::restart(const QStringList& arguments)
{
    destroy();
    m_media.reset();
    start(arguments);
}

void TestWindow::destroy() { m_form.reset(); }

QString writeFile(const imagebuilders::TempDir& folder, const std::string& name, const Bytes& bytes)
{
    return QString::fromStdString(folder.write(name, bytes));
}

// A missing control ends the test program through qFatal, so callers need not check for null. The
// same holds for the two lookups below.
QTableView* listView(const Unit1::TForm1& form)
{
    auto* view = form.findChild<QTableView*>(QStringLiteral("ListView1"));
    if (!view)
        qFatal("no ListView1");
    return view;
}

Unit1::TStatusBar* statusBar(const Unit1::TForm1& form)
{
    auto* bar = form.findChild<Unit1::TStatusBar*>(QStringLiteral("StatusBar1"));
    if (!bar)
        qFatal("no StatusBar1");
    return bar;
}

Unit1::CatalogueModel* catalogueModel(const Unit1::TForm1& form)
{
    auto* model = qobject_cast<Unit1::CatalogueModel*>(listView(form)->model());
    if (!model)
        qFatal("ListView1 has no catalogue model");
    return model;
}

const Unit1::TImageList& imageList(const Unit1::TForm1& form) { return Access::pictures(form).ImageList16; }

QAction* action(const QObject& owner, const char* name) { return owner.findChild<QAction*>(QString::fromLatin1(name)); }

// Only rows selected across all their columns count. Qt gives them in no promised order, hence the
// sort.
QList<int> selectedRows(const Unit1::TForm1& form)
{
    QList<int> rows;
    for (const QModelIndex& index : listView(form)->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

QStringList columnTexts(const Unit1::TForm1& form, int column)
{
    QStringList texts;
    const auto* model = catalogueModel(form);
    for (int r = 0; r < model->rowCount(); ++r)
        texts << model->index(r, column).data().toString();
    return texts;
}

// A modal dialog blocks the code that opened it but keeps timers running, so a 1 ms timer looks
// through the top-level windows until the name turns up. The timer belongs to the application and
// the flag is shared, so both outlast this call.
std::shared_ptr<bool> whenShown(const QString& objectName, std::function<void(QWidget*)> act)
{
    auto acted = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Exposed, not only visible: a dialog is shown before its own event loop runs, and
            // acting on it then is lost or ends it before that loop has begun.
            if (window->objectName() == objectName && window->isVisible() && window->windowHandle() != nullptr &&
                window->windowHandle()->isExposed()) {
                // Stopped before acting: act may run an event loop of its own, in which the timer
                // would fire again and act twice.
                timer->stop();
                timer->deleteLater();
                *acted = true;
                act(window);
                // Leaves at once, because act may have destroyed windows that are still in the
                // list.
                return;
            }
        }
        if (++*ticks > 5000) { // it never came: the caller's test fails on the flag
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(1);
    return acted;
}

} // namespace guitest
