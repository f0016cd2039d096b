// Every configuration page at once, through the window: refreshing the views
// from any valid configuration and applying every bound section without an
// edit changes no byte of any section and marks nothing changed.
#include "config/sections.h"
#include "ui/main_window.h"
#include "ui/pages/view_binding.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace tempesta;

TEST(ViewsRoundTrip, RefreshThenApplyWithoutEditsChangesNothing)
{
    QTemporaryDir dir;
    link::ScriptedHost host;
    ui::TTempestaWnd w(app::Workspace::at(dir.path()), &host);
    w.show();  // the window has started: changes apply
    ASSERT_FALSE(w.tool().startingUp());
    config::ConfigImage& image = w.tool().image();
    ui::ViewBinder& binder = w.binder();
    std::set<config::Section> bound;
    for (const ui::Binding& b : binder.rows())
        bound.insert(b.section);
    ASSERT_FALSE(bound.empty());

    // Defaults, then records of random bytes made valid by their own
    // sanitize: far from the defaults, every field somewhere in its range.
    for (const unsigned seed : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        for (int k = 0; k < config::kSectionCount; ++k) {
            const auto s = config::Section(k);
            const std::span<uint8_t> r = image.record(s);
            if (seed == 0)
                image.setDefaults(s);
            else
                for (uint8_t& b : r)
                    b = uint8_t(rng());
            image.sanitize(s);
            image.clearChanged(s);
        }
        image.setUnsavedChanges(false);
        w.tool().refreshViews();
        std::vector<std::vector<uint8_t>> before;
        for (int k = 0; k < config::kSectionCount; ++k) {
            const auto r = image.record(config::Section(k));
            before.emplace_back(r.begin(), r.end());
        }
        for (const config::Section s : bound)
            binder.apply(s);
        for (int k = 0; k < config::kSectionCount; ++k) {
            const auto s = config::Section(k);
            const auto r = image.record(s);
            EXPECT_TRUE(std::equal(r.begin(), r.end(), before[size_t(k)].begin(), before[size_t(k)].end()))
                << "section " << k << " changed without an edit";
            EXPECT_FALSE(image.changed(s)) << "section " << k << " marked changed";
        }
        EXPECT_FALSE(image.unsavedChanges());
    }
}
