/*
 * Declares the adapter that gives the main window the translation page and its preference page as
 * plain widgets and receives the page's requests as its delegate. The window must be attached
 * before those requests have anywhere to go.
 */
#pragma once

#include <memory>

#include "app/app_pages.h"
#include "app/translation/translation_preference_view_controller.h"
#include "app/translation/translation_view_controller.h"

namespace skl::dictionary {
class QXDictionaryTranslationController;
}

namespace skl::app {

// The translation subsystem's page and preference page as the main window
// uses them; the page's requests go to the main window.
class TranslationPageAdapter : public TranslationPage, public TranslationViewControllerDelegate {
public:
    explicit TranslationPageAdapter(skl::dictionary::QXDictionaryTranslationController& controller);
    ~TranslationPageAdapter() override;

    // The window is not owned and the pointer does not clear itself, so it must stay valid while
    // attached; passing null stops the forwarding.
    void attach(MainWindowController* window) override { m_window = window; }
    QWidget* view() override { return m_page; }
    void refreshLanguageButtonState() override;
    void setFromLanguageAndSave(const QString& language) override;
    QWidget* preferencePage() override { return m_preferencePage; }
    void saveTranslationLanguagePreference() override;
    void loadTranslationLanguagePreference() override;
    void loadSettingFromPreference() override;

    void translationViewController_requestTextOutString(TranslationViewController*, const QString& string) override;
    void translationViewController_requestCopyString(TranslationViewController*, const QString& string) override;
    void translationViewController_didTranslateResultWithEngine(TranslationViewController*, int engineType) override;

    TranslationViewController* page() const { return m_page; }

private:
    skl::dictionary::QXDictionaryTranslationController& m_controller;
    MainWindowController* m_window = nullptr;
    // Guarded pointers, because a parent widget may delete the pages before the adapter goes;
    // view() and preferencePage() then return null.
    QPointer<TranslationViewController> m_page;
    QPointer<TranslationPreferenceViewController> m_preferencePage;
};

}  // namespace skl::app
