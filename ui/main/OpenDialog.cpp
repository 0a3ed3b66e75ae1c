#include "OpenDialog.h"

#include <QFileDialog>
#include <QStringList>

namespace Unit1 {

namespace {

TOpenDialog::Answerer& answerer()
{
    static TOpenDialog::Answerer instance;
    return instance;
}

} // namespace

QString qtFileDialogFilter(const std::string& filter)
{
    const QStringList pieces = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < pieces.size(); i += 2) {
        const QString& label = pieces.at(i);
        QString masks = pieces.at(i + 1);
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString suffix = QStringLiteral("(") + masks + QStringLiteral(")");
        if (label.endsWith(suffix))
            entries << label;
        else
            entries << label + QStringLiteral(" ") + suffix;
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
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name need not exist: a name without an extension opens that name with ".fdi".
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = dialog.nameFilters();
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.first());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().first();
    return true;
}

QueuedOpenDialogAnswers::QueuedOpenDialogAnswers()
{
    TOpenDialog::setAnswerer([this](QString& fileName) {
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
