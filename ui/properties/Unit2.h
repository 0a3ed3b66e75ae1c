#pragma once
// The properties dialog of the open image.
#include <array>
#include <cstdint>

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace zxMedia {
struct MediaState;
struct TVMediaInfo;
struct TArchiveMember;
} // namespace zxMedia

namespace catalogue {
enum class FactPlace : std::uint8_t;
}

namespace Unit2 {

// Creates the modal dialog, fills it from the open medium, runs it and destroys it.
// formatIcons: FDI, TRD, SPC, TAP, SCL, TZX, as the main window loaded them.
void ShowPropertiesDialog(QWidget* owner, const zxMedia::MediaState& media, const std::array<QIcon, 6>& formatIcons);

// Top-left corner of a window of outer size `outer` opened at the cursor: pushed left to end on the
// screen's right edge, or up to end 5 pixels above its bottom edge.
QPoint placeAtCursor(QPoint cursor, QSize outer, QRect screen);

// The file size rounded up to whole allocation units (clusterSize not 0).
std::uint64_t roundUpToClusters(std::uint64_t fileSize, std::uint32_t clusterSize);

} // namespace Unit2

// Host-file and medium facts of the open image. Filled once when created; nothing typed is applied.
class TForm2 : public QDialog {
    Q_OBJECT

public:
    // Shows the facts of the medium, read once here. Opens at the mouse pointer.
    TForm2(QWidget* parent, const zxMedia::MediaState& media, const std::array<QIcon, 6>& formatIcons);
    // Opens at the given screen position (as if the pointer were there).
    TForm2(QWidget* parent, const zxMedia::MediaState& media, const std::array<QIcon, 6>& formatIcons, QPoint cursor);

    void AddPropertyRow(const QString& name, const QString& value);

    // The icon shown in Image1 (the dialog's own copy).
    const QIcon& shownIcon() const { return m_icon; }

protected:
    bool event(QEvent* event) override;

private slots:
    void Button1Click();
    void Button2Click();

private:
    void buildControls();
    void buildGeneralPage(QWidget* page);
    void buildDiskPage(QWidget* page);
    void buildTapePage(QWidget* page);
    void buildArchivePage(QWidget* page);
    void FormCreate(QPoint cursor, const zxMedia::MediaState& media, const std::array<QIcon, 6>& formatIcons);
    // Placed before it is shown with the owner's frame as the guess at its own; placed again,
    // once, when its own frame is known.
    QSize outerSizeEstimate() const;
    void placeInOwnFrame();

    void showMediumFacts(const zxMedia::TVMediaInfo& info);
    void showArchiveMember(const zxMedia::TArchiveMember& member);
    // The field that shows a fact in the place, or nullptr for a row, the box or nowhere.
    QLineEdit* factField(catalogue::FactPlace place) const;

    QLabel* label(QWidget* page, const QString& text, int y, QLineEdit* buddy);
    QLineEdit* readOnlyField(QWidget* page, const QString& name, int y);
    // A read-only field and its caption, the caption made after the field; both join `group`
    // where one is given.
    QLineEdit* captionedField(QWidget* page, const QString& name, const QString& caption, int y,
                              QList<QWidget*>* group = nullptr);
    QFrame* rule(QWidget* page, int y);
    QLabel* heading(QWidget* page, const QString& text, int y, bool bold);
    // Hides a field and the label beside it.
    void hideWithLabel(QLineEdit* field);

    QIcon m_icon;
    QPoint m_cursor;
    bool m_placedInOwnFrame = false;
    int m_labelCount = 0;
    int m_ruleCount = 0;

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QWidget* TabSheet4 = nullptr; // only for an image in an archive: the member's facts
    QLabel* Image1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QLineEdit* Edit10 = nullptr;
    QLineEdit* Edit11 = nullptr;
    QLineEdit* Edit12 = nullptr;
    QLineEdit* Edit13 = nullptr;
    QLineEdit* Edit14 = nullptr;
    QLineEdit* Edit15 = nullptr;
    QLineEdit* Edit16 = nullptr;
    QLineEdit* Edit17 = nullptr;
    // A TZX tape's version and the texts of its archive info, hidden on the other tapes.
    QLineEdit* Edit18 = nullptr;
    QLineEdit* Edit19 = nullptr;
    QLineEdit* Edit20 = nullptr;
    QLineEdit* Edit21 = nullptr;
    QLineEdit* Edit22 = nullptr;
    QList<QWidget*> m_tzxControls;
    // The member of an archive that the image is: its name, size and packed size.
    QLineEdit* Edit23 = nullptr;
    QLineEdit* Edit24 = nullptr;
    QLineEdit* Edit25 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QTableWidget* ListView1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
};
