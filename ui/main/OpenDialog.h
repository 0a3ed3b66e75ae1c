#pragma once
// OpenDialog1: the file-open dialog, created when it is shown and destroyed when closed.
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <QString>

#include "HostPath.h"

class QFileDialog;
class QWidget;

namespace Unit1 {

// "label|masks|label|masks" (masks joined by ";") in Qt's "label (masks);;label (masks)" form.
// Every label is followed by its masks, even one that shows them itself ("Any files (*.*)"):
// the dialog hides the last parentheses, so each label shows as it is written. Where a file name
// need not hold a dot (POSIX), the mask "*.*" becomes "*", which there matches every name.
QString qtFileDialogFilter(const std::string& filter, veltrane::PathRules rules = veltrane::NativePathRules);

class TOpenDialog {
public:
    QString title;
    QString filter;   // Qt's form; the first entry is the initial choice
    QString fileName; // the chosen file after a successful execute()
    QString folder;   // where the dialog starts; empty: the platform's choice

    // Shows the dialog modally; true when a file was chosen.
    bool execute(QWidget* parent);

    // The dialog that execute() shows, ready to be shown: title, filter with the first entry
    // chosen, labels without Qt's masks, any name accepted, and the start in `folder`, or in the
    // nearest folder above it that is still there.
    std::unique_ptr<QFileDialog> createDialog(QWidget* parent) const;

    // Test seam: while an answerer is set it stands in for the dialog. It returns false to
    // cancel, or true with the file name to choose.
    using Answerer = std::function<bool(QString& fileName)>;
    static void setAnswerer(Answerer answerer);
};

// A ready answerer that takes its answers from a list in order and
// cancels once the list is used up. It counts how often the dialog was offered.
class QueuedOpenDialogAnswers {
public:
    QueuedOpenDialogAnswers();
    ~QueuedOpenDialogAnswers();
    QueuedOpenDialogAnswers(const QueuedOpenDialogAnswers&) = delete;
    QueuedOpenDialogAnswers& operator=(const QueuedOpenDialogAnswers&) = delete;

    void choose(const QString& path) { m_answers.push_back({true, path}); }
    void cancel() { m_answers.push_back({false, QString()}); }
    int offered() const { return m_offered; }
    bool used() const { return m_answers.empty(); }

private:
    struct Answer {
        bool chosen;
        QString path;
    };
    std::deque<Answer> m_answers;
    int m_offered = 0;
};

} // namespace Unit1
