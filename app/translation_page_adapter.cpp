/*
 * Joins the translation page and its preference page to the main window. It creates both over one
 * shared controller, passes the page's text, copy and attribution requests on to the window, and
 * drops them while no window is attached. Language changes from outside go to the controller's
 * preference, and the page shows them after refreshLanguageButtonState.
 */
#include "app/translation_page_adapter.h"

#include "app/app_localized.h"
#include "app/main_window_controller.h"
#include "language/dictionary/dictionary_translation_controller.h"
#include "language/dictionary/language_preference.h"

namespace skl::app {

using namespace skl::dictionary;

TranslationPageAdapter::TranslationPageAdapter(QXDictionaryTranslationController& controller)
    : m_controller(controller),
      m_page(new TranslationViewController(controller)),
      m_preferencePage(new TranslationPreferenceViewController(controller)) {
    m_page->setDelegate(this);
}

TranslationPageAdapter::~TranslationPageAdapter() {
    // The pages are deleted while the adapter, their delegate, still exists. A page already
    // destroyed by a parent widget has left its QPointer null, and deleting null does nothing, so
    // there is no double deletion.
    delete m_page.data();
    delete m_preferencePage.data();
}

void TranslationPageAdapter::refreshLanguageButtonState() {
    if (m_page) m_page->refreshLanguageButtonState();
}

void TranslationPageAdapter::setFromLanguageAndSave(const QString& language) {
    // Without a preference the language is not set, but the save is still requested. The page's
    // menus are not refreshed here.
    if (auto preference = m_controller.translationLanguagePreference()) preference->setFromLanguage(language);
    m_controller.saveTranslationLanguagePreference();
}

void TranslationPageAdapter::saveTranslationLanguagePreference() {
    m_controller.saveTranslationLanguagePreference();
}

void TranslationPageAdapter::loadTranslationLanguagePreference() {
    m_controller.loadTranslationLanguagePreference();
}

void TranslationPageAdapter::loadSettingFromPreference() {
    if (m_preferencePage) m_preferencePage->loadSettingFromPreference();
}

void TranslationPageAdapter::translationViewController_requestTextOutString(TranslationViewController*,
                                                                            const QString& string) {
    if (m_window) m_window->translationViewController_requestTextOutString(string);
}

void TranslationPageAdapter::translationViewController_requestCopyString(TranslationViewController*,
                                                                         const QString& string) {
    if (m_window) m_window->translationViewController_requestCopyString(string);
}

void TranslationPageAdapter::translationViewController_didTranslateResultWithEngine(TranslationViewController*,
                                                                                    int engineType) {
    if (m_window) m_window->translationViewController_didTranslateResultWithEngine(engineType);
}

}  // namespace skl::app
