/*
 * Holds one process-wide pointer to the dictionary services: the first access sets it to the
 * built-in ones, and each install replaces it and hands back its predecessor.
 */
#include "api/facade/dictionary_services.h"

#include "api/built_in_services.h"

namespace engine {
namespace {

const DictionaryServices*& Installed() {
    static const DictionaryServices* services = BuiltInDictionaryServices();
    return services;
}

}  // namespace

const DictionaryServices* SetDictionaryServices(const DictionaryServices* services) {
    const DictionaryServices* before = Installed();
    Installed() = services;
    return before;
}

const DictionaryServices* InstalledDictionaryServices() {
    return Installed();
}

}  // namespace engine
