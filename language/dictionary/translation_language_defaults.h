/*
 * Lets code that sets up default languages work against an abstract interface, with the
 * translation controller doing the actual work behind it. The implementation forwards each call
 * either to the controller or to the controller's translation preference, and keeps no state
 * beyond a reference. Setting and saving are separate steps: the setters only reach the preference
 * object, and the save calls go to the controller.
 */
#pragma once

#include <QString>
#include <QStringList>

#include "language/dictionary/dictionary_translation_controller.h"

namespace skl::dictionary {

// The dictionary component's language preferences, as the preference
// defaults need them (implemented below).
class TranslationLanguageDefaults {
public:
    // Virtual, so that an implementation can be deleted through a pointer to this interface.
    virtual ~TranslationLanguageDefaults() = default;
    virtual QStringList supportTranslationEngineNames() const = 0;
    virtual qint64 engineTypeFromEngineName(const QString& name) const = 0;
    virtual void setFromLanguage_ofEngineType(const QString& language, qint64 engineType) = 0;
    virtual void setToLanguage_ofEngineType(const QString& language, qint64 engineType) = 0;
    virtual void setCurrentEngineType(qint64 engineType) = 0;
    virtual void saveDictionaryLanguagePreferenceAsDefault() = 0;
    virtual void saveTranslationLanguagePreferenceAsDefault() = 0;
    virtual void loadAllSharedPreferenceFromSetting() = 0;
};

// The preference defaults' view of the dictionary component: they fill the
// translation preference and register both language preferences as defaults.
class DictionaryTranslationLanguageDefaults : public TranslationLanguageDefaults {
public:
    // Holds a reference without owning it, so the controller must outlive this object.
    explicit DictionaryTranslationLanguageDefaults(QXDictionaryTranslationController& controller)
        : m_controller(controller) {}

    QStringList supportTranslationEngineNames() const override { return m_controller.supportTranslationEngineNames(); }
    qint64 engineTypeFromEngineName(const QString& name) const override {
        return m_controller.engineTypeFromEngineName(name);
    }
    void setFromLanguage_ofEngineType(const QString& language, qint64 engineType) override {
        // The preference takes an int, so the engine type is narrowed and has to fit that range.
        // The controller must already have a translation preference, since the pointer is used as
        // it comes.
        m_controller.translationLanguagePreference()->setFromLanguage_ofEngineType(language, int(engineType));
    }
    void setToLanguage_ofEngineType(const QString& language, qint64 engineType) override {
        m_controller.translationLanguagePreference()->setToLanguage_ofEngineType(language, int(engineType));
    }
    void setCurrentEngineType(qint64 engineType) override {
        // Changes the current type of the translation preference alone; the dictionary preference
        // keeps its own.
        m_controller.translationLanguagePreference()->setEngineType(int(engineType));
    }
    void saveDictionaryLanguagePreferenceAsDefault() override {
        // None of the setters above reaches the dictionary preference, so its contents are the
        // controller's business.
        m_controller.saveDictionaryLanguagePreferenceAsDefault();
    }
    void saveTranslationLanguagePreferenceAsDefault() override {
        m_controller.saveTranslationLanguagePreferenceAsDefault();
    }
    void loadAllSharedPreferenceFromSetting() override { m_controller.loadAllSharedPreferenceFromSetting(); }

private:
    QXDictionaryTranslationController& m_controller;
};

}  // namespace skl::dictionary
