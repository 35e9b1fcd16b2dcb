#include "tns/MemTable.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

int field(const TMemTable& table, const char* name)
{
    return table.fieldIndex(QString::fromLatin1(name));
}

std::vector<std::string> column(TMemTable& table, const char* name)
{
    std::vector<std::string> values;
    for (table.first(); !table.eof(); table.next()) {
        values.push_back(table.value(field(table, name)).toString().toStdString());
    }
    return values;
}

void addRecord(TMemTable& table, const QString& name)
{
    table.append();
    table.setValue(field(table, "NAMETNS"), name);
    table.post();
}

TEST(MemTable, EditorFieldsCutTextsToTheirWidth)
{
    TMemTable table(TMemTable::tnsEditorFields());
    table.open();
    const struct {
        const char* name;
        int width;
    } widths[] = {{"NAMETNS", 200}, {"PROTOCOL", 50},     {"HOST", 300}, {"PORT", 10},
                  {"SERVER", 30},   {"SERVICE_NAME", 30}, {"SID", 30}};
    table.append();
    for (const auto& [name, width] : widths) {
        const QString longer(width + 5, QChar(u'ñ'));
        table.setValue(field(table, name), longer);
        EXPECT_EQ(table.value(field(table, name)).toString(), longer.left(width)) << name;
    }
    table.post();
    EXPECT_EQ(field(table, "service_name"), 6);
    EXPECT_EQ(field(table, "NOPE"), -1);
}

TEST(MemTable, IdLocalCountsFromOneInEveryNewTable)
{
    TMemTable table(TMemTable::tnsEditorFields());
    table.open();
    for (const char* name : {"A", "B", "C"}) {
        addRecord(table, QString::fromLatin1(name));
    }
    EXPECT_EQ(column(table, "IDLOCAL"), std::vector<std::string>({"1", "2", "3"}));
    table.setCurrentRow(1);
    table.deleteCurrent();
    addRecord(table, QStringLiteral("D"));
    EXPECT_EQ(column(table, "IDLOCAL"), std::vector<std::string>({"1", "3", "4"}));

    table.close();
    EXPECT_EQ(table.recordCount(), 0);
    table.open();
    addRecord(table, QStringLiteral("E"));
    EXPECT_EQ(column(table, "IDLOCAL"), std::vector<std::string>({"1"}));
}

TEST(MemTable, InsertTakesTheCurrentPlaceAndCancelUndoes)
{
    TMemTable table(TMemTable::tnsEditorFields());
    table.open();
    addRecord(table, QStringLiteral("A"));
    addRecord(table, QStringLiteral("B"));

    table.setCurrentRow(1);
    table.insert();
    EXPECT_EQ(table.state(), TMemTable::State::Insert);
    table.setValue(field(table, "NAMETNS"), QStringLiteral("NEW"));
    table.post();
    EXPECT_EQ(column(table, "NAMETNS"), std::vector<std::string>({"A", "NEW", "B"}));

    table.setCurrentRow(0);
    table.insert();
    table.setValue(field(table, "NAMETNS"), QStringLiteral("DROPPED"));
    table.cancel();
    EXPECT_EQ(column(table, "NAMETNS"), std::vector<std::string>({"A", "NEW", "B"}));

    table.setCurrentRow(2);
    table.setValue(field(table, "NAMETNS"), QStringLiteral("CHANGED"));
    EXPECT_EQ(table.state(), TMemTable::State::Edit);
    table.cancel();
    EXPECT_EQ(column(table, "NAMETNS"), std::vector<std::string>({"A", "NEW", "B"}));
    EXPECT_EQ(table.data(table.index(2, field(table, "NAMETNS"))).toString(), QStringLiteral("B"));
    EXPECT_EQ(table.headerData(3, Qt::Horizontal).toString(), QStringLiteral("HOST"));
}

} // namespace
