/*
 * Tests a guard that swaps a value in through a setter and puts the earlier one back at the end of
 * its scope. The setters here share one contract: store the new value and return the one it
 * replaced, which is all the guard has to restore from. Nested guards undo their changes in
 * reverse order, so each finds its own value in place again.
 */
#include "base/scoped_injection.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using engine::ScopedInjection;

// Injection points of the three shapes the engine has: a pointer, a record
// passed by reference and one value per key.
using Hook = int (*)();
int One() {
    return 1;
}
int Two() {
    return 2;
}
Hook g_hook = nullptr;
Hook SetHook(Hook hook) {
    const Hook before = g_hook;
    g_hook = hook;
    return before;
}

struct Services {
    std::string name;
};
Services g_services{"built in"};
Services SetServices(const Services& services) {
    // The copy has to be taken before the assignment, or the guard would restore the fake.
    Services before = g_services;
    g_services = services;
    return before;
}

std::array<const char*, 3> g_slots{"a", "b", "c"};
const char* SetSlot(int slot, const char* value) {
    const char* before = g_slots[slot];
    g_slots[slot] = value;
    return before;
}

TEST(ScopedInjection, PutsBackWhatItFoundWhenNested) {
    g_hook = One;
    {
        ScopedInjection outer(SetHook, Two);
        EXPECT_EQ(g_hook, Two);
        {
            ScopedInjection inner(SetHook, nullptr);
            EXPECT_EQ(g_hook, nullptr);
        }
        EXPECT_EQ(g_hook, Two);
    }
    EXPECT_EQ(g_hook, One) << "the value found, not a default";

    {
        ScopedInjection fake(SetServices, Services{"fake"});
        EXPECT_EQ(g_services.name, "fake");
        // A change made behind the guard's back is undone too.
        g_services.name = "changed meanwhile";
    }
    EXPECT_EQ(g_services.name, "built in");
}

TEST(ScopedInjection, KeysAreGivenAgainOnRestore) {
    {
        ScopedInjection second(SetSlot, 1, "x");
        // Null is an ordinary value to inject, and the slot number must be kept for the second
        // call, or "c" could not return to slot 2.
        ScopedInjection third(SetSlot, 2, nullptr);
        EXPECT_STREQ(g_slots[0], "a");
        EXPECT_STREQ(g_slots[1], "x");
        EXPECT_EQ(g_slots[2], nullptr);
    }
    EXPECT_STREQ(g_slots[0], "a");
    EXPECT_STREQ(g_slots[1], "b");
    EXPECT_STREQ(g_slots[2], "c");
}

}  // namespace
