// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog_on_first_use.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quellix::ui {
namespace {

// Stands for a dialog: what it holds between openings.
struct Held {
    std::string text;
};

// The counter shows when the factory runs: 0 after construction, 1 after the first access, and
// still 1 after more accesses and a move.
TEST(DialogOnFirstUse, IsMadeOnceWhenFirstNeededAndKeepsWhatItHolds)
{
    int made = 0;
    DialogOnFirstUse<Held> dialog([&made] {
        ++made;
        return std::make_unique<Held>();
    });
    EXPECT_FALSE(dialog.made());
    EXPECT_EQ(made, 0);
    // Access through the arrow is the first need of the dialog, so this line runs the factory and
    // then writes into what it returned.
    dialog->text = "kept";
    EXPECT_TRUE(dialog.made());
    EXPECT_EQ(dialog.get().text, "kept");
    EXPECT_EQ(&dialog.get(), &dialog.get());
    EXPECT_EQ(made, 1);
    // Moved into its command, it is the same dialog there.
    DialogOnFirstUse<Held> moved = std::move(dialog);
    EXPECT_EQ(moved->text, "kept");
    EXPECT_EQ(made, 1);
}

TEST(DialogOnFirstUse, ADialogAtHandIsThatDialog)
{
    Held atHand{"at hand"};
    // No factory is given here. The address comparison below fails if the wrapper holds a copy
    // instead of referring to the caller's object.
    DialogOnFirstUse<Held> dialog = atHand;
    EXPECT_TRUE(dialog.made());
    EXPECT_EQ(&dialog.get(), &atHand);
}

TEST(DialogOnFirstUse, PreparationsRunOnceOnTheDialogAsItIsMadeOrAtOnce)
{
    const struct {
        const char* name;
        bool madeFirst;
    } cases[] = {{"asked for later", false}, {"made already", true}};
    for (const auto& c : cases) {
        DialogOnFirstUse<Held> dialog([] { return std::make_unique<Held>(); });
        // With the dialog made first, whenMade has to run its function at once, so one entry is
        // expected before the next access; otherwise none is.
        if (c.madeFirst)
            dialog.get();
        std::vector<Held*> prepared;
        dialog.whenMade([&](Held& held) {
            held.text += "a";
            prepared.push_back(&held);
        });
        dialog.whenMade([&](Held& held) { held.text += "b"; });
        EXPECT_EQ(prepared.size(), c.madeFirst ? 1U : 0U) << c.name;
        // The text "ab" also fixes the order: preparations run as they were registered.
        EXPECT_EQ(dialog->text, "ab") << c.name;
        dialog.get();
        EXPECT_EQ(dialog->text, "ab") << c.name; // not prepared again
        EXPECT_EQ(prepared, std::vector<Held*>{&dialog.get()}) << c.name;
    }
}

} // namespace
} // namespace quellix::ui
