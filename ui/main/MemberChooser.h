#pragma once
// The chooser of an archive's image: the archive's images (member path, format, size) in a list
// that the keyboard drives, arrows to move, Enter to open, Escape to cancel.
#include <optional>
#include <vector>

#include <QDialog>

#include "ImageSource.h"

class QTreeWidget;

namespace Unit1 {

class TMemberChooser : public QDialog {
    Q_OBJECT
public:
    // `archiveName` is the archive's file name as the caption shows it; the first image is current.
    TMemberChooser(QWidget* parent, const QString& archiveName, const std::vector<zxMedia::ArchiveImage>& images);

    // The image chosen once the dialog has been accepted: its index in the list given.
    std::optional<std::size_t> chosen() const;
    // Makes image `index` the current one, as a press of the arrows would.
    void setCurrent(std::size_t index);

private:
    QTreeWidget* m_list = nullptr;
};

// Shows the chooser modally over `parent`; the index of the image chosen, or nothing when it was
// cancelled. `current` is the image first highlighted.
std::optional<std::size_t> ChooseArchiveImage(QWidget* parent, const QString& archiveName,
                                              const std::vector<zxMedia::ArchiveImage>& images,
                                              std::size_t current = 0);

} // namespace Unit1
