#pragma once

#include <QList>
#include <QObject>
#include <QString>

class TMemTable;

// One editable TNS entry. Its named values are Qt properties, in the order the editor shows
// them; DESCRIPTION, ADDRESS_LIST, ADDRESS and CONNECT_DATA are pieces of the entry's text,
// computed from the stored values. The owner frees it.
class TTNSGenerico final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString NAMETNS READ NAMETNS WRITE setNAMETNS)
    Q_PROPERTY(QString DESCRIPTION READ DESCRIPTION)
    Q_PROPERTY(QString ADDRESS_LIST READ ADDRESS_LIST)
    Q_PROPERTY(QString ADDRESS READ ADDRESS)
    Q_PROPERTY(QString PROTOCOL READ PROTOCOL WRITE setPROTOCOL)
    Q_PROPERTY(QString HOST READ HOST WRITE setHOST)
    Q_PROPERTY(QString PORT READ PORT WRITE setPORT)
    Q_PROPERTY(QString CONNECT_DATA READ CONNECT_DATA)
    Q_PROPERTY(QString SERVER READ SERVER WRITE setSERVER)
    Q_PROPERTY(QString SERVICE_NAME READ SERVICE_NAME WRITE setSERVICE_NAME)
    Q_PROPERTY(QString SID READ SID WRITE setSID)

public:
    explicit TTNSGenerico(QObject* AOwner);

    const QString& NAMETNS() const { return fNAMETNS; }
    const QString& PROTOCOL() const { return fPROTOCOL; }
    const QString& HOST() const { return fHOST; }
    const QString& PORT() const { return fPORT; }
    const QString& SERVER() const { return fSERVER; }
    const QString& SERVICE_NAME() const { return fSERVICE_NAME; }
    const QString& SID() const { return fSID; }
    void setNAMETNS(const QString& value) { fNAMETNS = value; }
    void setPROTOCOL(const QString& value) { fPROTOCOL = value; }
    void setHOST(const QString& value) { fHOST = value; }
    void setPORT(const QString& value) { fPORT = value; }
    void setSERVER(const QString& value) { fSERVER = value; }
    void setSERVICE_NAME(const QString& value) { fSERVICE_NAME = value; }
    void setSID(const QString& value) { fSID = value; }

    QString DESCRIPTION() const;
    QString ADDRESS_LIST() const;
    QString ADDRESS() const;
    QString CONNECT_DATA() const;

    // The entry as fourteen lines, each ending with CR LF; values inserted as they are.
    QString getFullDESCRIPTION() const;

private:
    QString fNAMETNS;
    QString fPROTOCOL;
    QString fHOST;
    QString fPORT;
    QString fSERVER;
    QString fSERVICE_NAME;
    QString fSID;
};

// The entries of one TNS names file in the editor's layout: read with a strict reader that
// follows that layout line by line, built from the editor's table, written back. The list owns
// its entries.
class TListaTNSGenerico final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<TTNSGenerico*> ListaTNS READ ListaTNS)

public:
    explicit TListaTNSGenerico(QObject* AOwner);
    ~TListaTNSGenerico() override;
    Q_DISABLE_COPY_MOVE(TListaTNSGenerico)

    const QList<TTNSGenerico*>& ListaTNS() const { return fListaTNS; }

    // Frees every entry.
    void ClearList();
    // Replaces the entries by those of the file written in the editor's layout: one element per
    // line, keywords in upper case. Entries and lines in another layout are left out without a
    // word; a missing file leaves the list empty. A file that cannot be read raises
    // std::runtime_error and leaves the list as it was.
    void LoadFromFile(const QString& vsFileName);
    // Replaces the entries by one per record of the table, in table order; moves the table's
    // current record. No table, a closed one or an empty one leaves the list empty.
    void LoadFromDataset(TMemTable* objDataSet);
    // Writes every entry followed by an empty line, CR LF line ends, in the system's ANSI code
    // page; an empty list writes an empty file. A failed write raises std::runtime_error.
    void SaveToFile(const QString& vsFileName) const;

private:
    QList<TTNSGenerico*> fListaTNS;
};

// Copies the current record into the object's writable properties of the same names (letter
// case ignored): a Boolean from "T", "F" or an empty text, an enumeration from its ordinal,
// anything else converted to the property's type.
void DataSetToObject(QObject& object, const TMemTable& table);

// Appends and posts one record per object, each field set from the object's property of the
// same name; opens the table first when it is closed. No list, nothing done.
void ListToDataSet(TMemTable& table, const QList<TTNSGenerico*>* list);
