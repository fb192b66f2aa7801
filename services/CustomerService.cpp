#include "CustomerService.h"

CustomerService::CustomerService(DbManager *, AuthService *, CustomerTableModel *, QObject *parent)
    : QObject(parent)
{
}
