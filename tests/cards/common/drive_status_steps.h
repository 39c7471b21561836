// Checking a card's drive status (for the console's drive lights) after each
// of a series of steps, for both of its drives.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "tessary/plugin.h"

namespace card_test {

struct DriveStatusStep {
    const char *what;
    std::function<void()> act;
    TessaryDriveStatus one, two;  // present, active, writing, protected, position
};

// `status_of(drive)` asks the card for drive 1 or 2.
template <class StatusOf, std::size_t N>
void expect_drive_status_steps(const DriveStatusStep (&steps)[N], StatusOf status_of) {
    for (const DriveStatusStep &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        for (int drive : {1, 2}) {
            const TessaryDriveStatus &want = drive == 1 ? s.one : s.two;
            TessaryDriveStatus got = status_of(drive);
            EXPECT_EQ(got.present, want.present) << "drive " << drive;
            EXPECT_EQ(got.active, want.active) << "drive " << drive;
            EXPECT_EQ(got.writing, want.writing) << "drive " << drive;
            EXPECT_EQ(got.write_protected, want.write_protected) << "drive " << drive;
            EXPECT_EQ(got.position, want.position) << "drive " << drive;
        }
    }
}

}  // namespace card_test
