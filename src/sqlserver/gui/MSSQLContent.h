#pragma once
// The SQL Server key table window: builds a connection string with the
// connection prompt, then adds or deletes single keys in a named table.
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TFMSSQLContent : public QDialog {
    Q_OBJECT
public:
    explicit TFMSSQLContent(QWidget* parent = nullptr);

    QLabel* HeaderTitle = nullptr;
    QLabel* HeaderSubtitle = nullptr;
    QLabel* HeaderIcon = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* EConnectionString = nullptr;
    QPushButton* GCon = nullptr;
    QGroupBox* AdvGroupBox1 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* ETableName = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* EFieldName = nullptr;
    QCheckBox* CAreHashed = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Image2 = nullptr;
    QLineEdit* EPersonalKey = nullptr;
    QPushButton* GAdd = nullptr;
    QPushButton* GDelete = nullptr;

public slots:
    void GConClick();
    void GAddClick();
    void GDeleteClick();

private:
    enum class Operation { Add, Delete };
    void runKeyOperation(Operation op);

    // The complete connection string last returned by the prompt. Only its
    // masked form is ever shown; it is never written anywhere.
    QString connectionString_;
};

extern TFMSSQLContent* FMSSQLContent;
