#pragma once
// The controls every recipient editor panel is made of, made alike so that
// the panels look as one window, and the address box both ways.
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace tempesta::ui {

// The address in a dialog's "IP Address" box as stored (first octet in the
// lowest byte); 0 when the text is no dotted address.
uint32_t DialogAddress(const QLineEdit* box);
// The box text for a stored address: empty for 0 and 255.255.255.255.
QString AddressBoxText(uint32_t address);

namespace editor_parts {

inline constexpr int kAddressChars = 16;
inline constexpr int kNameChars = 31;
inline constexpr int kUserNameChars = 64;
inline constexpr int kMaxPort = 65535;

QPushButton* makeButton(const char* objectName, const char* caption, QWidget* parent);
QLabel* makeTitle(const char* objectName, const QString& text, QWidget* parent);
QLineEdit* makeEdit(const char* objectName, int maxLength, QWidget* parent);
QSpinBox* makeSpin(const char* objectName, int lo, int hi, QWidget* parent);
QCheckBox* makeCheck(const char* objectName, const char* caption, QWidget* parent);
// ACCEPT (the default button) and CANCEL at the right.
QHBoxLayout* buttonRow(QPushButton* accept, QPushButton* cancel);
// A short title is taken for "keep the panel's own".
void takeTitle(QLabel* label, const QString& title);

std::string latin1(const QString& s);
QString fromLatin1(const std::string& s);
// A stored port the list would refuse shows as `fallback`.
uint32_t portOr(uint32_t stored, uint32_t fallback);

// A panel's notice: through `handler` when the window gave one (so the
// operator host sees it), else in a box over `parent`.
void say(QWidget* parent, const std::function<void(const QString&)>& handler, const QString& text);

}  // namespace editor_parts

}  // namespace tempesta::ui
