#pragma once
// The REST client: one asynchronous operation per server resource and action.
#include "services/api_client.h"

class ApiService : public ApiClient
{
public:
    ApiService() = delete;
};
