/*
 * Checks how a folder of power supplies is turned into a battery flag and a charge percentage.
 * Each table row is written out as a temporary tree of attribute files, whose path goes to the
 * call under test, and the result is compared with the row. A separate test covers a folder that
 * is missing.
 */
#include "v_system/native/v_SystemPowerStatus_LINUX.h"

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A power-supply folder: one sub-folder per supply with the given attribute files.
class SupplyFolder {
public:
    // The temporary file object only picks a name, so the folder is made here; a row without
    // supplies then reads an empty folder, not a missing one.
    SupplyFolder() { mRoot.createDirectories(); }
    ~SupplyFolder() {
        if (mRoot.exists())
            mRoot.remove(true);
    }
    void Add(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes) {
        const std::string folder = mRoot.path() + "/" + name;
        Poco::File(folder).createDirectories();
        // Each stream is a temporary that closes at the end of the statement, so the contents are
        // on disk before the status is read.
        for (const auto& attribute : attributes)
            std::ofstream(folder + "/" + attribute.first) << attribute.second;
    }
    std::string Path() const { return mRoot.path(); }

private:
    Poco::TemporaryFile mRoot;
};

TEST(SystemPowerStatus, BatteriesAreFoundByTypeAndTheirChargesAveraged) {
    struct Case {
        std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> supplies;
        uint8_t flag;
        uint8_t percent;
    };
    // Charges of 40 and 51 average 45.5 and are expected as 46. A missing, non-numeric or
    // over-large capacity (250) still counts as a battery, with percent 255, while a supply
    // without a type does not.
    const Case cases[] = {
        {{}, v::SystemPowerStatus::kNoBattery, v::SystemPowerStatus::kUnknown},
        {{{"AC", {{"type", "Mains\n"}, {"online", "1\n"}}}}, v::SystemPowerStatus::kNoBattery, 255},
        {{{"AC", {{"type", "Mains\n"}}}, {"BAT0", {{"type", "Battery\n"}, {"capacity", "37\n"}}}}, 0, 37},
        {{{"BAT0", {{"type", "Battery"}, {"capacity", "40"}}},
          {"BAT1", {{"type", "Battery"}, {"capacity", "51"}}}},
         0,
         46},
        {{{"BAT0", {{"type", "Battery"}}}}, 0, 255},
        {{{"BAT0", {{"type", "Battery"}, {"capacity", "many"}}}}, 0, 255},
        {{{"BAT0", {{"type", "Battery"}, {"capacity", "250"}}}}, 0, 255},
        {{{"BAT0", {{"capacity", "50"}}}}, v::SystemPowerStatus::kNoBattery, 255},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A fresh folder per row keeps one row's batteries out of the next row's average.
        SupplyFolder folder;
        for (const auto& supply : cases[i].supplies)
            folder.Add(supply.first, supply.second);
        v::SystemPowerStatus status;
        ASSERT_TRUE(v::GetSystemPowerStatus(status, folder.Path())) << i;
        EXPECT_EQ(status.batteryFlag, cases[i].flag) << i;
        EXPECT_EQ(status.batteryLifePercent, cases[i].percent) << i;
    }
}

TEST(SystemPowerStatus, AFolderThatCannotBeReadFails) {
    v::SystemPowerStatus status;
    EXPECT_FALSE(v::GetSystemPowerStatus(status, "/nonexistent/power_supply"));
    EXPECT_EQ(status.batteryFlag, v::SystemPowerStatus::kUnknown);
}

} // namespace
