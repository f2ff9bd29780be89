/*
 * Builds the preference page that chooses the translation engine and ties its two radio buttons to
 * the controller's language preference. A button's id in the group is its column, which is
 * translated to an engine type on the way out and back again on loading. Loading only checks a
 * button, and only a click writes to the preference.
 */
#include "app/translation/translation_preference_view_controller.h"

#include "language/dictionary/dictionary_translation_controller.h"
#include "language/dictionary/engine_services.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace skl::app {

using namespace skl::dictionary;

TranslationPreferenceViewController::TranslationPreferenceViewController(
    QXDictionaryTranslationController& controller, std::function<QString(const QString&)> localized, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    // Calling an empty std::function throws, so the default must be filled in before the first
    // title is looked up.
    if (!localized)
        localized = [](const QString& key) {
            return EngineServices::shared().localized(key, QStringLiteral("TranslationView"));
        };
    m_translationEngineBox = new QGroupBox(localized("MLS_TRANSLATIONENGINE"), this);
    m_translationEngineSelectMatrix = new QButtonGroup(this);
    auto* row = new QHBoxLayout(m_translationEngineBox);
    const QStringList titles = {"MLS_TRANSLATIONENGINE_GOOGLE", "MLS_TRANSLATIONENGINE_BAIDU"};
    for (int column = 0; column < titles.size(); ++column) {
        auto* cell = new QRadioButton(localized(titles[column]), m_translationEngineBox);
        m_translationEngineSelectMatrix->addButton(cell, column);
        row->addWidget(cell);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_translationEngineBox);
    // Where the rest of the translation is set, so the tab does not look unfinished.
    auto* hint = new QLabel(localized("MLS_TRANSLATIONLANGUAGES_HINT"), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addStretch();
    // Needs both buttons in the group, or cellAtColumn would return null.
    loadSettingFromPreference();
    connect(m_translationEngineSelectMatrix, &QButtonGroup::idClicked, this,
            &TranslationPreferenceViewController::engineSelectMatrixChanged);
}

QRadioButton* TranslationPreferenceViewController::cellAtColumn(int column) const {
    return static_cast<QRadioButton*>(m_translationEngineSelectMatrix->button(column));
}

void TranslationPreferenceViewController::loadSettingFromPreference() {
    const int engineType = m_controller.translationLanguagePreference()->engineType();
    // With a stored type of 7 the second button is checked, yet 7 stays in the preference until a
    // click, as setChecked does not emit idClicked.
    cellAtColumn(engineType == 2 ? 0 : 1)->setChecked(true);
}

void TranslationPreferenceViewController::engineSelectMatrixChanged(int column) {
    m_controller.translationLanguagePreference()->setEngineType(column == 0 ? 2 : 4);
}

}  // namespace skl::app
