#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>

// Declarative metadata of the entity records: the attribute kinds, and one static description per record
// class (its unit, name, class attributes and properties in declaration order, each with its attributes and a
// reader of its field). Records are plain classes; their description is written once, next to them.

class TCustomAttribute
{
public:
    virtual ~TCustomAttribute() = default;
};

// Database table of the record.
class TNome_Tabela : public TCustomAttribute
{
public:
    explicit TNome_Tabela(QString sNome_Tabela) : FNome_Tabela(std::move(sNome_Tabela)) {}
    const QString &Nome_Tabela() const { return FNome_Tabela; }

private:
    QString FNome_Tabela;
};

// Column type name.
class TTipo_Campo : public TCustomAttribute
{
public:
    explicit TTipo_Campo(QString sTipo) : FTipo(std::move(sTipo)) {}
    const QString &Tipo() const { return FTipo; }

private:
    QString FTipo;
};

// Human-readable name of the value, used in messages.
class TDescricao : public TCustomAttribute
{
public:
    explicit TDescricao(QString sDescricao) : FDescricao(std::move(sDescricao)) {}
    const QString &Descricao() const { return FDescricao; }

private:
    QString FDescricao;
};

// The value must be filled.
class TRequerido : public TCustomAttribute
{
public:
    explicit TRequerido(bool bRequerido) : FRequerido(bRequerido) {}
    bool Requerido() const { return FRequerido; }

private:
    bool FRequerido;
};

// The property is part of the row's key.
class TChaveKey : public TCustomAttribute
{
public:
    explicit TChaveKey(bool bKey) : FKey(bKey) {}
    bool ChaveKey() const { return FKey; }

private:
    bool FKey;
};

using Attributes = QList<std::shared_ptr<const TCustomAttribute>>;

template <typename A, typename... Args> std::shared_ptr<const TCustomAttribute> attribute(Args &&...args)
{
    return std::make_shared<const A>(std::forward<Args>(args)...);
}

class TFuncoes_BD;

enum class PropertyType
{
    Text,
    Integer, // 32-bit signed
};

// Where a registry's list grid shows a property's column: its place from the left (-1: not shown), its width
// in characters for text (a number has none), and whether it is the registry's name column (searched,
// ordered by, required on save).
struct GridColumn
{
    int position = -1;
    int width = 0;
    bool isName = false;
};

// One published property: its name, its field (the name with the F prefix), its table column (the name in
// capitals), its type, its attributes in declaration order, its place in a registry's grid, and the reader
// and writer of its field.
struct RecordProperty
{
    QString name;
    QString field;
    QString column;
    PropertyType type = PropertyType::Text;
    Attributes attributes;
    GridColumn grid;
    std::function<QVariant(const TFuncoes_BD &)> read;
    // Takes a value of the property's type (QString or qint32).
    std::function<void(TFuncoes_BD &, const QVariant &)> write;

    // Part of the row's key (TChaveKey(True)).
    bool isKey() const;
};

// A row read by column name (case-insensitive); an invalid value is a null.
using RowReader = std::function<QVariant(const QString &column)>;

// The description of one record class.
struct RecordClass
{
    QString unit;
    QString name;
    Attributes attributes;
    QList<RecordProperty> properties;
    std::function<std::unique_ptr<TFuncoes_BD>()> create;

    // "unit.class", as the object marshaller names the type.
    QString qualifiedName() const;
    const RecordProperty *property(const QString &name) const;
    // The class's table (its TNome_Tabela), empty when it has none.
    QString tableName() const;
    // Copies a row into the record, each property from its column: a null is empty text or 0; a value an
    // integer property cannot hold throws RecordError.
    void fill(TFuncoes_BD &record, const RowReader &row) const;
    // The key's condition with the record's values, in declaration order: text as a quoted literal, integers
    // as numbers ("LOJA = '12' and CD_MEDICO = 7").
    QString keyCondition(const TFuncoes_BD &record) const;
};

// A property of record R over its field: declared inside R (so private fields can be named).
template <typename R, typename V>
RecordProperty recordProperty(const QString &name, V R::*field, Attributes attributes, GridColumn grid = {})
{
    static_assert(std::is_same_v<V, QString> || std::is_same_v<V, qint32>, "text or 32-bit integer fields");
    RecordProperty p;
    p.name = name;
    p.field = QLatin1Char('F') + name;
    p.column = name.toUpper();
    p.type = std::is_same_v<V, QString> ? PropertyType::Text : PropertyType::Integer;
    p.attributes = std::move(attributes);
    p.grid = grid;
    p.read = [field](const TFuncoes_BD &record) {
        return QVariant::fromValue(static_cast<const R &>(record).*field);
    };
    p.write = [field](TFuncoes_BD &record, const QVariant &value) {
        static_cast<R &>(record).*field = value.value<V>();
    };
    return p;
}

// The factory of record R, for RecordClass::create.
template <typename R> std::function<std::unique_ptr<TFuncoes_BD>()> recordFactory()
{
    return [] { return std::make_unique<R>(); };
}

// A row value a record's property cannot take.
class RecordError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A CPF or CNPJ with a character other than a digit, "/", "-" or "." before its check digits.
class DocumentError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Base of the entity records: the two validations driven by the attributes.
class TFuncoes_BD
{
public:
    virtual ~TFuncoes_BD() = default;
    virtual const RecordClass &recordClass() const = 0;

    // Properties from the class of Classe, values from this record: empty when every required property is
    // filled, else "Valor não preenchido : " and the first offending property's description.
    QString ValidarCampos(const TFuncoes_BD &Classe) const;
    // False when the record's CPF or CNPJ (property CNPJ_CPF, after Pessoa) has wrong check digits. Throws
    // DocumentError for a character that is not allowed.
    bool Testa_Doc(const TFuncoes_BD &Classe) const;

    // The value of a property of this record by name; invalid when the record has no such property.
    QVariant value(const QString &property) const;
};

// The modulo-11 checks of the Brazilian taxpayer numbers: the last two characters are the check digits, "/",
// "-" and "." before them are skipped. Throw DocumentError for any other non-digit before the check digits.
bool checkCpf(const QString &number);
bool checkCnpj(const QString &number);
