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

using TAtributos = QList<std::shared_ptr<const TCustomAttribute>>;

template <typename A, typename... Args> std::shared_ptr<const TCustomAttribute> Atributo(Args &&...args)
{
    return std::make_shared<const A>(std::forward<Args>(args)...);
}

class TFuncoes_BD;

enum class TipoPropriedade
{
    Texto,
    Inteiro, // 32-bit signed
};

// One published property: its name, its field (the name with the F prefix), its type, its attributes in
// declaration order and the reader of its value.
struct TPropriedade
{
    QString Nome;
    QString Campo;
    TipoPropriedade Tipo = TipoPropriedade::Texto;
    TAtributos Atributos;
    std::function<QVariant(const TFuncoes_BD &)> Ler;
};

// The description of one record class.
struct TClasseRegistro
{
    QString Unidade;
    QString Nome;
    TAtributos Atributos;
    QList<TPropriedade> Propriedades;

    // "unit.class", as the object marshaller names the type.
    QString NomeQualificado() const { return Unidade + QLatin1Char('.') + Nome; }
    const TPropriedade *Propriedade(const QString &nome) const;
    // The class's table (its TNome_Tabela), empty when it has none.
    QString NomeTabela() const;
};

// A property of record R over its field: declared inside R (so private fields can be named).
template <typename R, typename V>
TPropriedade Propriedade(const QString &nome, V R::*campo, TAtributos atributos)
{
    static_assert(std::is_same_v<V, QString> || std::is_same_v<V, qint32>, "text or 32-bit integer fields");
    TPropriedade p;
    p.Nome = nome;
    p.Campo = QLatin1Char('F') + nome;
    p.Tipo = std::is_same_v<V, QString> ? TipoPropriedade::Texto : TipoPropriedade::Inteiro;
    p.Atributos = std::move(atributos);
    p.Ler = [campo](const TFuncoes_BD &registro) {
        return QVariant::fromValue(static_cast<const R &>(registro).*campo);
    };
    return p;
}

// A CPF or CNPJ with a character other than a digit, "/", "-" or "." before its check digits.
class ErroDocumento : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Base of the entity records: the two validations driven by the attributes.
class TFuncoes_BD
{
public:
    virtual ~TFuncoes_BD() = default;
    virtual const TClasseRegistro &Classe() const = 0;

    // Properties from the class of Classe, values from this record: empty when every required property is
    // filled, else "Valor não preenchido : " and the first offending property's description.
    QString ValidarCampos(const TFuncoes_BD &Classe) const;
    // False when the record's CPF or CNPJ (property CNPJ_CPF, after Pessoa) has wrong check digits. Throws
    // ErroDocumento for a character that is not allowed.
    bool Testa_Doc(const TFuncoes_BD &Classe) const;

    // The value of a property of this record by name; invalid when the record has no such property.
    QVariant Valor(const QString &propriedade) const;
};

// The modulo-11 checks of the Brazilian taxpayer numbers: the last two characters are the check digits, "/",
// "-" and "." before them are skipped. Throw ErroDocumento for any other non-digit before the check digits.
bool ValidaCPF(const QString &numero);
bool ValidaCNPJ(const QString &numero);
