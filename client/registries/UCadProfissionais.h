#pragma once

#include "client/registries/UCadPadrao.h"

#include <memory>

namespace Ui {
class CamposProfissionais;
}

// The professionals of the operator's company (CS_MEDICOS): list, search by name, add, change, delete, and
// the import of medicos.csv (c:\medicos.csv on Windows, the home folder elsewhere).
class TFCadProfissionais : public TFCadPadrao
{
    Q_OBJECT

public:
    explicit TFCadProfissionais(QWidget *parent = nullptr);
    ~TFCadProfissionais() override;

    // The import file: c:\medicos.csv on Windows, medicos.csv in the home folder elsewhere.
    static QString ArquivoImportacao();

    // SQL of the window; values enter as quoted literals, codes as checked integers.
    static QString sqlLista(const QString &loja, const QString &busca);
    static QString sqlMaiorCodigo(const QString &loja);
    static QString sqlExiste(const QString &loja, qint32 codigo);
    static QString sqlExclui(const QString &loja, qint32 codigo);

protected:
    void FormShow() override;
    void edBuscarKeyPress() override;
    void BIncluirClick() override;
    void bAlterarClick() override;
    void bSalvarClick() override;
    void bExcluirClick() override;
    void dsCadDataChange() override;
    void JvToolBar1DblClick() override;

private:
    enum class Resultado
    {
        Salvo,
        SemNome,
        SemCodigo,
        RespostaVazia,
        Erro,
    };
    // Sends the current row (Salvar while inserting, else Atualizar); posts it on a reply, cancels it on an
    // empty one, leaves it as it was on an error. Messages are the caller's.
    Resultado salva(const QString &nome, QString &resposta);
    QString confirmaArquivo();

    std::unique_ptr<Ui::CamposProfissionais> m_campos;
    // The table of the last next-code query, kept in the shared scratch slot while the window lives.
    std::unique_ptr<DataSet> m_tabelaCodigo;
};
