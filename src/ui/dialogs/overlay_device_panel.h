#pragma once
// The overlay device editor of the recipient editor window.

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tempesta::ui {

// One OverlayConfig device block (864 bytes). The location list is the window's.
class OverlayDevicePanel : public QWidget {
    Q_OBJECT
public:
    explicit OverlayDevicePanel(QWidget* parent = nullptr);

    // The box positions the device draws at; the record keeps 1-850 across.
    static constexpr int kMaxX = 850;
    static constexpr int kMaxY = 479;

    void show(std::span<const uint8_t> deviceBlock, const QString& title);
    // The address is valid and no device other than the one at `position`
    // has the same address.
    bool validate(std::span<const uint8_t> overlayRecord, int position) const;
    void read(std::span<uint8_t> deviceBlock) const;

    QLabel* title() const { return title_; }
    QLineEdit* address() const { return editAddress_; }
    QSpinBox* port() const { return spinPort_; }
    QSpinBox* streamingPort() const { return spinStreamPort_; }
    QLineEdit* name() const { return editName_; }
    QComboBox* resolution() const { return comboResolution_; }
    QCheckBox* inputTrigger() const { return cbGpi2_; }
    QCheckBox* holdOffInput() const { return cbGpi4_; }
    QCheckBox* streamingAudio() const { return cbStreamingAudio_; }
    QCheckBox* showAlertImage() const { return cbAlertImage_; }
    QSpinBox* alertImageX() const { return spinImageX_; }
    QSpinBox* alertImageY() const { return spinImageY_; }
    QCheckBox* showLogo() const { return cbLogo_; }
    QSpinBox* logoX() const { return spinLogoX_; }
    QSpinBox* logoY() const { return spinLogoY_; }
    QCheckBox* fullScreen() const { return cbFullScreen_; }
    QComboBox* background() const { return comboBackground_; }
    QPushButton* locationsButton() const { return btnLocations_; }
    QPushButton* acceptButton() const { return btnAccept_; }
    QPushButton* cancelButton() const { return btnCancel_; }

private:
    void showBackground(uint32_t rgb);

    QLabel* title_;
    QLineEdit* editAddress_;
    QSpinBox* spinPort_;
    QSpinBox* spinStreamPort_;
    QLineEdit* editName_;
    QComboBox* comboResolution_;
    QCheckBox* cbGpi2_;
    QCheckBox* cbGpi4_;
    QCheckBox* cbStreamingAudio_;
    QCheckBox* cbAlertImage_;
    QSpinBox* spinImageX_;
    QSpinBox* spinImageY_;
    QCheckBox* cbLogo_;
    QSpinBox* spinLogoX_;
    QSpinBox* spinLogoY_;
    QCheckBox* cbFullScreen_;
    QComboBox* comboBackground_;
    QPushButton* btnLocations_;
    QPushButton* btnAccept_;
    QPushButton* btnCancel_;

    std::vector<uint8_t> shown_;
};

}  // namespace tempesta::ui
