// SPDX-License-Identifier: MIT
// A row of the Qt list: Qt shows the texts the row keeps, is told of each
// cell that changes, and the tag keeps its own text whatever the cells do.
#include "ui/qt/ProcessListView.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace vellmark {
namespace {

class ProcessRowTest : public ::testing::Test {
protected:
    ProcessRowTest() {
        for (const char* header : {"Image Name", "PID", "Mem Usage", "Mem Delta"})
            list.AddColumn(header, ColumnAlignment::Left, std::nullopt);
        row = list.Insert(1, "h4D2", "alpha");
    }
    QTreeWidgetItem& Item() { return *list.topLevelItem(0); }

    ProcessListView list;
    ListRow* row = nullptr;
};

TEST_F(ProcessRowTest, QtShowsTheCellsAndHearsOfEachChange) {
    ASSERT_NE(row, nullptr);
    QSignalSpy changes(list.model(), &QAbstractItemModel::dataChanged);
    row->SetCell(kPidColumn, "1234");
    row->SetCell(kMemUsageColumn, "1,100 K");
    row->SetCell(kMemUsageColumn, "1,100 K"); // unchanged: not told
    EXPECT_EQ(Item().text(0), "alpha");
    EXPECT_EQ(Item().text(1), "1234");
    EXPECT_EQ(Item().text(2), "1,100 K");
    EXPECT_EQ(Item().text(3), "");
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(1).at(0).toModelIndex().column(), 2);
}

TEST_F(ProcessRowTest, TheTagKeepsItsTextWhenThePidCellChanges) {
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Tag(), "");
    row->SetCell(kPidColumn, "1234");
    row->SetTag("1234");
    EXPECT_EQ(row->Tag(), "1234");
    row->SetCell(kPidColumn, "99");
    EXPECT_EQ(row->Tag(), "1234");
    row->SetTag("other");
    EXPECT_EQ(row->Tag(), "other");
    row->SetTag("");
    EXPECT_EQ(row->Tag(), "");
}

} // namespace
} // namespace vellmark
