/*
 * Runs the file-open dialog, or lets an answerer stand in for it. execute() asks the answerer
 * first if one is set; otherwise it shows what createDialog() built. Either way fileName changes
 * only when a file was chosen. QueuedOpenDialogAnswers installs itself as the answerer for its
 * lifetime, through the one slot that all dialogs share.
 */
#include "OpenDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace Unit1 {

namespace {

TOpenDialog::Answerer& answerer()
{
    static TOpenDialog::Answerer instance;
    return instance;
}

} // namespace

QString qtFileDialogFilter(const std::string& filter, veltrane::PathRules rules)
{
    const QStringList pieces = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList entries;
    // Pieces go in pairs, and a last label without masks is dropped. Under POSIX rules
    // "Disk|*.fdi;*.trd|Any|*.*" becomes "Disk (*.fdi *.trd);;Any (*)".
    for (int i = 0; i + 1 < pieces.size(); i += 2) {
        const QString& label = pieces.at(i);
        QStringList masks = pieces.at(i + 1).split(QLatin1Char(';'));
        if (rules == veltrane::PathRules::Posix) {
            for (QString& mask : masks) {
                if (mask == QLatin1String("*.*"))
                    mask = QStringLiteral("*");
            }
        }
        entries << label + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QStringLiteral(")");
    }
    return entries.join(QStringLiteral(";;"));
}

void TOpenDialog::setAnswerer(Answerer newAnswerer) { answerer() = std::move(newAnswerer); }

bool TOpenDialog::execute(QWidget* parent)
{
    if (answerer()) {
        QString chosen;
        if (!answerer()(chosen))
            return false;
        fileName = chosen;
        return true;
    }
    const std::unique_ptr<QFileDialog> dialog = createDialog(parent);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return false;
    fileName = dialog->selectedFiles().first();
    return true;
}

std::unique_ptr<QFileDialog> TOpenDialog::createDialog(QWidget* parent) const
{
    auto dialog = std::make_unique<QFileDialog>(parent, title, QString(), filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name need not exist: a name without an extension opens that name with ".fdi".
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = dialog->nameFilters();
    if (!filters.isEmpty())
        dialog->selectNameFilter(filters.first());
    if (!folder.isEmpty()) {
        QString start = QDir::cleanPath(QDir(folder).absolutePath());
        // Climbs to the nearest folder that exists: with only /a left, /a/b/c goes to /a/b, then
        // /a. A root is its own parent, which ends the loop even if the root is missing.
        while (!QFileInfo(start).isDir()) {
            const QString above = QFileInfo(start).absolutePath();
            if (above == start)
                break;
            start = above;
        }
        if (QFileInfo(start).isDir())
            dialog->setDirectory(start);
    }
    return dialog;
}

QueuedOpenDialogAnswers::QueuedOpenDialogAnswers()
{
    // The lambda holds this, so the slot has to be cleared before the object is gone; the
    // destructor does that.
    TOpenDialog::setAnswerer([this](QString& fileName) {
        // Calls that find the list empty are counted too.
        ++m_offered;
        if (m_answers.empty())
            return false;
        const Answer answer = m_answers.front();
        m_answers.pop_front();
        fileName = answer.path;
        return answer.chosen;
    });
}

QueuedOpenDialogAnswers::~QueuedOpenDialogAnswers() { TOpenDialog::setAnswerer({}); }

} // namespace Unit1
