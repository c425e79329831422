/*
 * Turns each operation on user accounts into one HTTP request with its own failure text. The list,
 * update and delete go straight to ApiTransport, while the create goes through CreateRetries.
 */
#include "services/user_accounts_api.h"
#include "services/create_retries.h"

#include "services/api_transport.h"
#include "services/list_readers.h"

QCoro::Task<QList<AppUser>> UserAccountsApi::getUsers()
{
    const ApiResponse response = co_await ApiTransport::send(
        ApiRequest::get(QStringLiteral("/users")).failure(QStringLiteral("Failed to load users")));
    co_return ListReaders::readList<AppUser>(response.array());
}

QCoro::Task<void> UserAccountsApi::addUser(AppUser user)
{
    // The create names 201 as its accepted status; the other requests here set none.
    co_await CreateRetries::send(ApiRequest::post(QStringLiteral("/users"))
                                     .body(user.toJson())
                                     .accept(201)
                                     .failure(QStringLiteral("Failed to add user")));
}

QCoro::Task<void> UserAccountsApi::updateUser(AppUser user)
{
    // The id goes through pathSegment because it becomes part of the URL; the body still carries
    // the whole user.
    co_await ApiTransport::send(ApiRequest::put(QStringLiteral("/users/") + ApiTransport::pathSegment(user.id))
                                    .body(user.toJson())
                                    .failure(QStringLiteral("Failed to update user")));
}

QCoro::Task<void> UserAccountsApi::deleteUser(QString id)
{
    co_await ApiTransport::send(ApiRequest::del(QStringLiteral("/users/") + ApiTransport::pathSegment(id))
                                    .failure(QStringLiteral("Failed to delete user")));
}
