#pragma once

// Installs a value at one of the engine's injection points for the life of a
// scope and puts back the value it replaced when the scope ends, so that a
// test leaves the process as it found it whatever order tests run in.
//
// The setter returns the value it replaced. Arguments before the value are
// keys, passed again unchanged when the previous value is put back:
//
//   ScopedInjection services(SetDictionaryServices, &fake);
//   ScopedInjection arabic(SetLanguageModule, LanguageFamily::Arabic, nullptr);
//
// Guards of one injection point nest: each puts back what it found.

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace engine {

class ScopedInjection {
public:
    template <class Setter, class... Args>
    [[nodiscard]] ScopedInjection(Setter set, Args&&... args) {
        static_assert(sizeof...(Args) >= 1, "an injection needs a value");
        using Previous = std::decay_t<std::invoke_result_t<Setter&, Args&...>>;
        static_assert(!std::is_void_v<Previous>, "the setter must return the value it replaces");
        auto keys = Front(std::forward_as_tuple(args...), std::make_index_sequence<sizeof...(Args) - 1>());
        Previous previous = set(args...);
        m_restore = [set, keys = std::move(keys), previous = std::move(previous)] {
            std::apply([&](const auto&... key) { set(key..., previous); }, keys);
        };
    }
    ~ScopedInjection() { m_restore(); }

    ScopedInjection(const ScopedInjection&) = delete;
    ScopedInjection& operator=(const ScopedInjection&) = delete;

private:
    // Copies of the first elements of a tuple of references.
    template <class Tuple, size_t... I>
    static auto Front(const Tuple& all, std::index_sequence<I...>) {
        return std::make_tuple(std::decay_t<std::tuple_element_t<I, Tuple>>(std::get<I>(all))...);
    }

    std::function<void()> m_restore;
};

}  // namespace engine
