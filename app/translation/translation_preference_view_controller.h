#pragma once

#include <QWidget>

#include <functional>

class QButtonGroup;
class QGroupBox;
class QRadioButton;
namespace skl::dictionary {
class QXDictionaryTranslationController;
}

namespace skl::app {

// The preference window's page that chooses the translation engine: one row
// of two choices, Google (engine type 2) and Baidu (4).
class TranslationPreferenceViewController : public QWidget {
    Q_OBJECT
public:
    explicit TranslationPreferenceViewController(skl::dictionary::QXDictionaryTranslationController& controller,
                                                 std::function<QString(const QString&)> localized = {},
                                                 QWidget* parent = nullptr);

    // Selects the cell of the preference's engine type (Baidu for any type
    // other than Google).
    void loadSettingFromPreference();
    // The column chosen: 0 Google, 1 Baidu. Kept in the shared preference;
    // stored when the preference window is confirmed.
    void engineSelectMatrixChanged(int column);

    QRadioButton* cellAtColumn(int column) const;

private:
    skl::dictionary::QXDictionaryTranslationController& m_controller;
    QGroupBox* m_translationEngineBox = nullptr;
    QButtonGroup* m_translationEngineSelectMatrix = nullptr;
};

}  // namespace skl::app
