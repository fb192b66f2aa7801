#pragma once

#include <QObject>

class AuthService;
class DbManager;
class CustomerTableModel;

// PLACEHOLDER: replaced by the customer backend work.
class CustomerService : public QObject
{
    Q_OBJECT
public:
    CustomerService(DbManager *db, AuthService *auth, CustomerTableModel *model,
                    QObject *parent = nullptr);

Q_SIGNALS:
    void tasksChanged();
};
