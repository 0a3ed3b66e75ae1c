#pragma once
// Taking the table's rows out as files: Extract... in ListView1's context menu (a folder and a
// form, kept while the program runs, then one file per record, with a progress dialog that can be
// cancelled for more than a few, and a summary), and the files that a drag of rows carries
// besides their text, made in a private folder that goes with the window.
#include <cstddef>
#include <memory>
#include <vector>

#include <QObject>
#include <QString>

#include "Extract.h"

class QAction;
class QMimeData;
class QTableView;
class QTemporaryDir;
class QWidget;

namespace zxMedia {
struct MediaState;
}

namespace Unit1 {

class CatalogueModel;

class TRowExtraction : public QObject {
    Q_OBJECT
public:
    // More records than this are taken out under a progress dialog.
    static constexpr std::size_t FewRecords = 5;
    // A drag of more rows than this carries their text alone, so that making files never holds it up.
    static constexpr std::size_t DragFileLimit = 64;

    TRowExtraction(QWidget* window, QTableView* listView, const zxMedia::MediaState& media);
    ~TRowExtraction() override;

    // "Extract..." (ExtractRowsItem1), for the context menu.
    QAction* action() const { return m_action; }

    // The files of the records for a drag: raw tape blocks, Hobeta disk files, in a folder of
    // their own inside the private one; the previous drag's folder goes. Nothing for more than
    // DragFileLimit records. A file that cannot be made is left out: a drag shows no boxes.
    void addDragFiles(const std::vector<std::size_t>& records, QMimeData& mime);
    // The private folder of the drags' files; empty before the first drag.
    QString dragFolder() const;

public slots:
    void ExtractRowsItem1Click();

private:
    std::vector<std::size_t> selectedRecords() const;
    void extract(const std::vector<std::size_t>& records, const QString& folderPath, extraction::Form form);

    QWidget* m_window;
    QTableView* m_listView;
    const zxMedia::MediaState& m_media;
    QAction* m_action = nullptr;
    // The last choice of the dialog, kept while the program runs.
    QString m_folder;
    extraction::Form m_form = extraction::Form::Raw;
    bool m_formChosen = false;
    std::unique_ptr<QTemporaryDir> m_dragRoot;
    QString m_lastDrag;
    unsigned m_drags = 0;
};

} // namespace Unit1
