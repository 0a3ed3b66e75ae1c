#pragma once
// The viewer window: one record of a medium, as a tab for each view that fits it (ViewerTabs:
// ViewerBasic, ViewerPicture, ViewerFont, ViewerText, ViewerHex) and a status line about it
// (ViewerStatus). It holds its own copy of the record, so closing or replacing the image leaves
// it as it was. Ctrl+C copies the view shown: its selected text, all of its text when nothing is
// selected, or its picture at its own size. Ctrl+S saves it as a UTF-8 text or a PNG, or saves the
// record's raw bytes (ViewerSave.cpp). Escape closes it.
#include <functional>

#include <QStringList>
#include <QWidget>

#include "RecordContent.h"

class QLabel;
class QTabWidget;

namespace Viewer {

class TViewerForm : public QWidget {
    Q_OBJECT
public:
    explicit TViewerForm(content::RecordContent record, QWidget* parent = nullptr);

    const content::RecordContent& record() const { return m_record; }

    // Names the image and record the viewer was opened from, so that the window can find it again.
    void setOrigin(const QString& origin) { m_origin = origin; }
    const QString& origin() const { return m_origin; }

    // Test seam: while set it stands in for the save dialog. It gets the suggested path, the
    // filters and the one chosen first, and returns false to cancel, or true with the path and
    // the filter chosen.
    using SaveAnswerer = std::function<bool(QString& path, const QStringList& filters, QString& filter)>;
    static void setSaveAnswerer(SaveAnswerer answerer);

public slots:
    void CopyViewItemClick();
    void SaveViewItemClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeView(content::ContentView view);

    content::RecordContent m_record;
    QString m_origin;
    QTabWidget* m_tabs = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace Viewer
