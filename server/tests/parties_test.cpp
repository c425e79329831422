// Clients and suppliers.
#include "server_fixture.h"

using namespace testing_server;
using pubserver::Json;

class PartiesTest : public ServerTest
{
};

TEST_F(PartiesTest, ClientsAndSuppliersAreListedByTheirFlag)
{
    const Json c1 = client("c-1", "مكتبة الشروق");
    const Json s1 = client("s-1", "مطبعة النور", true);
    Json odd = client("c-2", "عميل", false);
    odd["isSupplier"] = true;  // the client's rule: only the number 1 makes a supplier
    for (const Json &c : {c1, s1, odd}) ASSERT_EQ(post("/clients", c).status, 201);

    EXPECT_EQ(get("/clients?isSupplier=false").json(), Json::array({c1, odd}));
    EXPECT_EQ(get("/clients?isSupplier=true").json(), Json::array({s1}));

    Json renamed = c1;
    renamed["companyName"] = "مكتبة الشروق الجديدة";
    renamed["isWhatsApp1"] = 0;
    EXPECT_EQ(put("/clients/c-1", renamed).status, 200);
    EXPECT_EQ(get("/clients?isSupplier=false").json()[0], renamed);
    EXPECT_EQ(del("/clients/s-1").status, 200);
    EXPECT_EQ(get("/clients?isSupplier=true").json(), Json::array());
    EXPECT_EQ(del("/clients/s-1").status, 404);
    EXPECT_EQ(put("/clients/s-1", s1).status, 404);
    EXPECT_EQ(post("/clients", c1).status, 409);
}
