#pragma once
// StatusBar1: three panels drawn by the program: the selection summary, the catalogue
// summary, and the two lamps that show whether the program is busy opening an image.
#include <array>

#include <QPixmap>
#include <QStatusBar>
#include <QString>

namespace Unit1 {

enum class LampState { Idle, Busy };

class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    static constexpr int BarHeight = 21;
    static constexpr int LampPanelWidth = 57;
    static constexpr int RightLampX = 32; // from the right edge
    static constexpr int LeftLampX = 52;
    static constexpr int LampY = 4;

    explicit TStatusBar(QWidget* parent = nullptr);

    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const { return m_text.at(static_cast<std::size_t>(panel)); }
    int panelWidth(int panel) const { return m_width.at(static_cast<std::size_t>(panel)); }

    // Index 0 grey, 1 red, 2 green; an empty array draws no lamps.
    void setLampPictures(const std::array<QPixmap, 3>* lamps) { m_lamps = lamps; }
    LampState lampState() const { return m_lampState; }
    // Stores the state and draws both lamps at once, also in the middle of a long task.
    void setLampState(LampState state);
    // Lamp pictures for the state: {right lamp, left lamp} as StatusLamps indices.
    static std::array<int, 2> lampPictures(LampState state);

signals:
    // A click, with its horizontal place in the bar.
    void clickedAt(int x);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void layoutPanels();

    std::array<QString, 3> m_text;
    std::array<int, 3> m_width{200, 200, 45};
    const std::array<QPixmap, 3>* m_lamps = nullptr;
    LampState m_lampState = LampState::Idle;
};

} // namespace Unit1
