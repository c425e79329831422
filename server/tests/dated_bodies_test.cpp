// Movements are listed in date order, then as inserted. The store reads them as inserted and
// sorts them itself: the order must be SQLite's ORDER BY date, seq in every case.
#include "server_fixture.h"

#include "document_store.h"
#include "schema.h"

#include <random>

using namespace testing_server;
using namespace pubserver;

TEST(DatedBodies, OrderedAsTheDatabaseOrdersThem)
{
    const std::filesystem::path dir = makeTempDir();
    {
        Connection connection(dir / "main.sqlite3", false);
        prepareSchema(connection);
        DocumentStore store(connection);
        // Equal dates, no date, dates out of order, a longer text that shares a prefix, bytes
        // beyond ASCII.
        const std::vector<std::optional<std::string>> dates{
            "2024-03-01", std::nullopt, "2024-01-15", "2024-03-01", "2024-01-15 10:00", "2024-01-15",
            std::nullopt, "٢٠٢٤-٠١-٠١", "2023-12-31", "2024-03-01", "", "2024-02-29"};
        std::mt19937 random(1215);
        for (int i = 0; i < 200; ++i) {
            const std::optional<std::string> date = dates[random() % dates.size()];
            const std::string id = "m" + std::to_string(i);
            RecordKeys keys;
            keys.date = date;
            store.insert(tables::clientMovements, id, Json{{"id", id}, {"date", date ? Json(*date) : Json()}}, keys);
        }
        std::vector<std::string> expected;
        for (Statement rows = store.bodies(tables::clientMovements, Order::ByDate); rows.step();)
            expected.emplace_back(rows.textView(0));
        const DocumentStore::DatedBodies dated = store.bodiesByDate(tables::clientMovements);
        ASSERT_EQ(dated.order.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(dated.at(i), expected[i]) << "at " << i;

        // Already in order: read as they are.
        connection.run("DELETE FROM client_movements");
        for (int i = 0; i < 5; ++i) {
            RecordKeys keys;
            keys.date = "2024-01-0" + std::to_string(i + 1);
            store.insert(tables::clientMovements, "k" + std::to_string(i), Json{{"i", i}}, keys);
        }
        const DocumentStore::DatedBodies inOrder = store.bodiesByDate(tables::clientMovements);
        ASSERT_EQ(inOrder.order.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            const std::string body = Json{{"i", i}}.dump();
            EXPECT_EQ(inOrder.at(std::size_t(i)), body);
        }
    }
    std::filesystem::remove_all(dir);
}
