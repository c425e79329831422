// Server-side permission checks: administrators pass, editors need the key the client's
// screens ask for, user accounts are for administrators only.
#include "server_fixture.h"

using namespace testing_server;
using pubserver::Json;

namespace {
struct Guarded
{
    const char *method;
    std::string path;
    Json body;  // null: none
    const char *key;  // nullptr: administrators only
    bool jsonError = false;
};

Json docBody(const char *bodyKey, const char *numberKey)
{
    return Json{{bodyKey, {{"id", std::string("d-") + bodyKey + numberKey}, {numberKey, 1}, {"date", "2024-05-01"}}},
                {"items", Json::array()}};
}

const std::vector<Guarded> &guardedRoutes()
{
    static const std::vector<Guarded> routes = {
        {"POST", "/books", book("b-new", "جديد", 1), "add_book"},
        {"PUT", "/books/b-1", book("b-1", "كتاب", 1), "edit_book"},
        {"DELETE", "/books/b-1", nullptr, "delete_book"},
        {"POST", "/books/categories", Json{{"id", "cat-2"}, {"name", "شعر"}}, "add_category"},
        {"PUT", "/books/categories/cat-1", Json{{"name", "روايات"}}, "edit_category"},
        {"DELETE", "/books/categories/cat-1", nullptr, "edit_category"},
        {"PUT", "/books/bulk-update-prices",
         Json{{"method", "fixed"}, {"amount", 1.0}, {"type", "increase"}, {"categoryId", nullptr},
              {"author", nullptr}, {"year", nullptr}, {"publisher", nullptr}},
         "edit_prices"},
        {"POST", "/clients", client("c-new", "عميل جديد"), "add_client"},
        {"PUT", "/clients/c-1", client("c-1", "عميل"), "edit_client"},
        {"DELETE", "/clients/c-1", nullptr, "delete_client"},
        {"POST", "/clients", client("s-new", "مورد جديد", true), "add_supplier"},
        {"PUT", "/clients/s-1", client("s-1", "مورد", true), "edit_supplier"},
        {"DELETE", "/clients/s-1", nullptr, "delete_supplier"},
        {"POST", "/sales-invoices", docBody("invoice", "invoiceNumber"), "edit_invoices"},
        {"DELETE", "/sales-invoices/x", nullptr, "delete_invoices"},
        {"POST", "/quotations", docBody("quotation", "quotationNumber"), "edit_invoices"},
        {"PUT", "/quotations/q-1", docBody("quotation", "quotationNumber"), "edit_invoices"},
        {"PUT", "/quotations/q-1/convert", nullptr, "edit_invoices"},
        {"DELETE", "/quotations/x", nullptr, "delete_invoices"},
        {"POST", "/sales-returns", docBody("return", "returnNumber"), "edit_invoices"},
        {"DELETE", "/sales-returns/x", nullptr, "delete_invoices"},
        {"POST", "/packing-lists", docBody("packing", "packingNumber"), "edit_invoices"},
        {"DELETE", "/packing-lists/x", nullptr, "delete_invoices"},
        {"POST", "/purchase-invoices", docBody("invoice", "invoiceNumber"), "edit_invoices"},
        {"DELETE", "/purchase-invoices/x", nullptr, "delete_invoices"},
        {"POST", "/purchase-returns", docBody("return", "returnNumber"), "edit_invoices"},
        {"DELETE", "/purchase-returns/x", nullptr, "delete_invoices"},
        {"POST", "/employees", Json{{"id", "e-new"}, {"name", "موظف"}}, "view_employees"},
        {"PUT", "/employees/e-1", Json{{"id", "e-1"}, {"name", "موظف"}}, "view_employees"},
        {"DELETE", "/employees/e-9", nullptr, "view_employees"},
        {"POST", "/employees/e-1/transactions",
         Json{{"id", "t-1"}, {"type", "خصم"}, {"amount", 1.0}, {"date", "2024-05-01"}}, "view_employees"},
        {"PUT", "/employees/e-1/transactions/t-1",
         Json{{"id", "t-1"}, {"type", "خصم"}, {"amount", 2.0}, {"date", "2024-05-01"}}, "view_employees"},
        {"DELETE", "/employees/e-1/transactions/t-1", nullptr, "view_employees"},
        {"POST", "/employees/attendance", Json{{"id", "a-1"}, {"employeeId", "e-1"}, {"date", "2024-05-01"}},
         "view_employees"},
        {"PUT", "/employees/attendance/a-1", Json{{"employeeId", "e-1"}, {"date", "2024-05-01"}}, "view_employees"},
        {"PUT", "/settings", Json{{"company_name", "دار"}}, "view_settings"},
        {"PUT", "/settings/logo", Json{{"logo", ""}}, "view_settings"},
        {"PUT", "/settings/config", Json{{"username", "admin"}, {"password", ""}}, "view_settings", true},
        {"GET", "/backup/list", nullptr, "view_settings"},
        {"POST", "/backup/create-db", nullptr, "view_settings"},
        {"GET", "/backup/download-db/none.sql", nullptr, "view_settings"},
        {"POST", "/backup/restore-db", Json{{"fileName", "none.sql"}}, "view_settings"},
        {"POST", "/backup/restore-db-file", nullptr, "view_settings"},
        {"DELETE", "/backup/db/none.sql", nullptr, "view_settings"},
        {"GET", "/backup/schedule", nullptr, "view_settings"},
        {"POST", "/backup/schedule", Json{{"enabled", false}, {"hour", 2}, {"minute", 0}}, "view_settings"},
        {"GET", "/backup/full-list", nullptr, "view_settings"},
        {"POST", "/backup/full-create", Json{{"backupPath", nullptr}}, "view_settings"},
        {"GET", "/backup/full-download/none", nullptr, "view_settings"},
        {"POST", "/backup/full-restore", Json{{"folderName", "none"}}, "view_settings"},
        {"POST", "/backup/full-restore-upload", nullptr, "view_settings"},
        {"DELETE", "/backup/full/none", nullptr, "view_settings"},
        {"DELETE", "/settings/clear-data", nullptr, "view_settings"},
        {"GET", "/users", nullptr, nullptr},
        {"POST", "/users", Json{{"id", "u-new"}, {"username", "new"}, {"password", "pw"}}, nullptr},
        {"PUT", "/users/u-other", Json{{"id", "u-other"}, {"username", "other"}, {"password", ""}}, nullptr},
        {"DELETE", "/users/u-other", nullptr, nullptr},
    };
    return routes;
}
} // namespace

class PermissionsTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        adminToken = token;
        ASSERT_EQ(post("/users", Json{{"id", "u-ed"}, {"username", "editor"}, {"password", "pw"}}).status, 201);
        ASSERT_EQ(post("/users", Json{{"id", "u-other"}, {"username", "other"}, {"password", "pw"}}).status, 201);
        editorToken = login("editor", "pw");
    }

    void grant(const std::vector<std::string> &keys)
    {
        token = adminToken;
        ASSERT_EQ(put("/users/u-ed", Json{{"id", "u-ed"},
                                          {"username", "editor"},
                                          {"password", ""},
                                          {"role", "editor"},
                                          {"isActive", 1},
                                          {"permissions", Json(keys).dump()}})
                      .status,
                  200);
    }

    Reply call(const Guarded &route)
    {
        if (route.path.find("restore") != std::string::npos && route.method == std::string("POST")
            && route.body.is_null())
            return send("POST", "/api" + route.path, std::string("not a dump"),
                        {{"Content-Type", "application/octet-stream"}, {"Authorization", "Bearer " + token}});
        const std::map<std::string, std::string> headers{{"Content-Type", "application/json"},
                                                         {"Authorization", "Bearer " + token}};
        return send(route.method, "/api" + route.path,
                    route.body.is_null() ? std::optional<std::string>() : route.body.dump(), headers);
    }

    // Records the guarded writes act on.
    void seed()
    {
        token = adminToken;
        ASSERT_EQ(post("/books/categories", Json{{"id", "cat-1"}, {"name", "روايات"}}).status, 201);
        ASSERT_EQ(post("/books", book("b-1", "كتاب", 1)).status, 201);
        ASSERT_EQ(post("/clients", client("c-1", "عميل")).status, 201);
        ASSERT_EQ(post("/clients", client("s-1", "مورد", true)).status, 201);
        ASSERT_EQ(post("/quotations", docBody("quotation", "quotationNumber")).status, 201);
        ASSERT_EQ(post("/employees", Json{{"id", "e-1"}, {"name", "موظف"}}).status, 201);
    }

    std::string adminToken;
    std::string editorToken;
};

TEST_F(PermissionsTest, EachGuardedRouteNeedsItsKey)
{
    seed();
    for (const Guarded &route : guardedRoutes()) {
        SCOPED_TRACE(std::string(route.method) + " " + route.path);
        // Without the key (with every other key, for a route of one key).
        std::vector<std::string> others;
        for (const char *k : {"add_book", "edit_book", "delete_book", "add_category", "edit_category", "edit_prices",
                              "add_client", "edit_client", "delete_client", "add_supplier", "edit_supplier",
                              "delete_supplier", "edit_invoices", "delete_invoices", "view_employees", "view_settings"})
            if (!route.key || route.key != std::string(k)) others.push_back(k);
        grant(others);
        token = editorToken;
        const Reply refused = call(route);
        EXPECT_EQ(refused.status, 403);
        if (route.jsonError) {
            EXPECT_EQ(refused.contentType, "application/json");
            EXPECT_TRUE(refused.json()["error"].is_string());
        } else {
            EXPECT_EQ(refused.contentType, "text/plain; charset=utf-8");
            EXPECT_EQ(refused.body, route.key ? "ليست لديك صلاحية لتنفيذ هذه العملية" : "هذه العملية متاحة لمدير النظام فقط");
        }

        if (route.key) {
            grant({route.key});
            token = editorToken;
            const Reply allowed = call(route);
            EXPECT_NE(allowed.status, 403) << allowed.body;
            EXPECT_NE(allowed.status, 401);
        }
        token = adminToken;
        const Reply admin = call(route);
        EXPECT_NE(admin.status, 403) << "administrators pass every check";
        EXPECT_NE(admin.status, 401);
    }
}

TEST_F(PermissionsTest, ReadsNeedOnlyASignedInUser)
{
    seed();
    grant({});
    token = editorToken;
    for (const char *path : {"/books", "/books/categories", "/clients?isSupplier=false", "/client-transactions",
                             "/sales-invoices", "/quotations/next-number", "/employees?division=publishing",
                             "/employees/e-1/transactions", "/employees/e-1/attendance", "/settings", "/settings/logo",
                             "/settings/config", "/notes"})
        EXPECT_EQ(get(path).status, 200) << path;
    token.clear();
    EXPECT_EQ(get("/books").status, 401) << "and a token is still needed";
}

TEST_F(PermissionsTest, SupplierKeysFollowTheRecord)
{
    seed();
    token = editorToken;
    // A client turned into a supplier needs both edit keys; a supplier is deleted with the
    // supplier key whatever the path says.
    grant({"edit_client"});
    token = editorToken;
    EXPECT_EQ(put("/clients/c-1", client("c-1", "عميل", true)).status, 403);
    EXPECT_EQ(put("/clients/c-1", client("c-1", "عميل")).status, 200);
    grant({"edit_client", "edit_supplier"});
    token = editorToken;
    EXPECT_EQ(put("/clients/c-1", client("c-1", "عميل", true)).status, 200);
    grant({"delete_client"});
    token = editorToken;
    EXPECT_EQ(del("/clients/c-1").status, 403) << "c-1 is a supplier now";
    EXPECT_EQ(del("/clients/c-none").status, 404) << "an unknown record counts as a client";
}
