#include "client/shell/ProgramVersion.h"
#include "client/shell/UAcesso.h"
#include "client/shell/UMenu.h"
#include "common/uFuncoes.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/Controls.h"
#include "tests/support/MainWindowFixture.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

class TstAcesso : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void version_data();
    void version();
    void companies_data();
    void companies();
    void wrongPasswordUpToTheThird();
    void checks_data();
    void checks();
    void enterInPasswordWithEmptyCode();
    void closesOnlyAfterLogin();
    void loginFromMenuRefreshesRights();

private:
    ClientEnvironment m_env;
};

namespace {
// Types the operator code and leaves the field with Enter, as a user does.
void digitaOperador(TFAcesso &w, const QString &codigo)
{
    auto *operador = control<QLineEdit>(&w, "Operador");
    operador->setFocus();
    operador->clear();
    QTest::keyClicks(operador, codigo);
    QTest::keyClick(operador, Qt::Key_Return);
}

void digitaSenhaEEntra(TFAcesso &w, const QString &senha)
{
    auto *campo = control<QLineEdit>(&w, "Senha");
    campo->setFocus();
    campo->clear();
    QTest::keyClicks(campo, senha);
    QTest::keyClick(campo, Qt::Key_Return);
}

QStringList itens(const QComboBox *combo)
{
    QStringList r;
    for (int i = 0; i < combo->count(); ++i)
        r << combo->itemText(i);
    return r;
}
} // namespace

void TstAcesso::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QVERIFY(m_env.start());
}

void TstAcesso::init()
{
    m_env.reset();
    ContadorTentativasLogin() = 0;
    ClientEnvironment::command(QStringLiteral(
        "update USUARIOS set FORNECEDORES = '12', ACESSOS_AUTO = 'XNNXXXXXXX' where CODIGO = 8"));
}

void TstAcesso::version_data()
{
    QTest::addColumn<QString>("versaoServidor");
    QTest::addColumn<bool>("atualiza");
    QTest::addColumn<QString>("recusa"); // the system's reason for not starting the updater; empty: started
    QTest::newRow("same version") << programVersion() << false << "";
    QTest::newRow("newer") << "99.0.0" << true << "";
    QTest::newRow("trailing blank") << programVersion() + QLatin1Char(' ') << true << "";
    QTest::newRow("updater missing") << "99.0.0" << true << "arquivo não encontrado";
    QTest::newRow("updater blocked") << "99.0.0" << true << "Acesso negado.";
}

void TstAcesso::version()
{
    QFETCH(QString, versaoServidor);
    QFETCH(bool, atualiza);
    QFETCH(QString, recusa);
    m_env.clientServices.fakeLauncher.refusal = recusa;
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("servidor.ini"));
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("Servidor/Versao"), versaoServidor);
    }
    TestServer proprio;
    QString erro;
    QVERIFY2(proprio.start(TestServer::Backend::Sqlite, erro, {QStringLiteral("--config"), serverPath(ini)}),
             qPrintable(erro));
    m_env.module->setServer(QStringLiteral("127.0.0.1"), proprio.port());
    m_env.clientServices.fakeProcesses.entries = {{424242, QStringLiteral("Rodarezuror")},
                                                  {434343, QStringLiteral("outro")}};

    ModalWatcher mensagens;
    TFAcesso w;
    m_env.module->setServer(QStringLiteral("127.0.0.1"), m_env.server.port());
    m_env.clientServices.fakeProcesses.entries.clear();

    if (!atualiza) {
        QVERIFY(mensagens.texts.isEmpty());
        QVERIFY(m_env.clientServices.fakeLauncher.opened.isEmpty());
        QCOMPARE(m_env.clientServices.endings, 0);
        return;
    }
    const QString aviso = QStringLiteral("Sistema será atualizado para versão ") + versaoServidor;
    QCOMPARE(m_env.clientServices.fakeLauncher.opened, QStringList{QStringLiteral("renovex.exe")});
    if (!recusa.isEmpty()) {
        // Which file and why, then this program alone ends: no update runs, the other clients stay.
        const QString arquivo = QDir::toNativeSeparators(
            platform::programPath(QCoreApplication::applicationDirPath(), QStringLiteral("renovex.exe")));
        QCOMPARE(
            mensagens.texts,
            (QStringList{aviso, QStringLiteral("Não foi possível iniciar o atualizador %1 (%2). O sistema "
                                               "será encerrado; informe o suporte.")
                                    .arg(arquivo, recusa)}));
        QVERIFY(m_env.clientServices.fakeProcesses.ended.isEmpty());
        QCOMPARE(m_env.clientServices.endings, 1);
        return;
    }
    QCOMPARE(mensagens.texts, QStringList{aviso});
    // KillTask, then ApagaProcessos: the client is ended by both; nothing else is touched.
    QCOMPARE(m_env.clientServices.fakeProcesses.ended, (QList<qint64>{424242, 424242}));
    QCOMPARE(m_env.clientServices.endings, 1);
}

void TstAcesso::companies_data()
{
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("fornecedores"); // null: keep the demo value
    QTest::addColumn<QStringList>("lista");
    QTest::addColumn<QString>("alerta");
    QTest::addColumn<bool>("entrar");
    const QString lucas = QStringLiteral("12-CLINICA SAO LUCAS");
    const QString vida = QStringLiteral("15-LABORATORIO VIDA");
    QTest::newRow("two codes") << "8"
                               << "12,15" << QStringList{lucas, vida} << "" << true;
    QTest::newRow("blank after comma") << "8"
                                       << "12, 15" << QStringList{lucas, vida} << "" << true;
    QTest::newRow("three demo codes")
        << "7" << QString() << QStringList{lucas, vida, "20-ODONTO SORRISO"} << "" << true;
    QTest::newRow("unknown company keeps its code") << "8"
                                                    << "12,77" << QStringList{lucas, "77-"} << "" << true;
    QTest::newRow("empty list") << "8"
                                << "  " << QStringList{} << "Não há empresas definidas para este usuario"
                                << false;
    QTest::newRow("unknown operator")
        << "555" << QString() << QStringList{} << "Não há empresas definidas para este usuário." << false;
    QTest::newRow("code beyond 32 bits") << "99999999999" << QString() << QStringList{}
                                         << "Não há empresas definidas para este usuário." << false;
    QTest::newRow("not a number") << "7 or 1=1" << QString() << QStringList{}
                                  << "Não há empresas definidas para este usuário." << false;
}

void TstAcesso::companies()
{
    QFETCH(QString, operador);
    QFETCH(QString, fornecedores);
    QFETCH(QStringList, lista);
    QFETCH(QString, alerta);
    QFETCH(bool, entrar);
    if (!fornecedores.isNull())
        ClientEnvironment::command(QStringLiteral("update USUARIOS set FORNECEDORES = ") +
                                   Aspas(fornecedores) + QStringLiteral(" where CODIGO = 8"));
    ModalWatcher mensagens;
    TFAcesso w;
    QVERIFY(showActive(&w));
    digitaOperador(w, operador);
    QCOMPARE(itens(control<QComboBox>(&w, "CBempresa")), lista);
    QCOMPARE(control<QToolButton>(&w, "bOK")->isEnabled(), entrar);
    if (alerta.isEmpty()) {
        QVERIFY(mensagens.texts.isEmpty());
        QCOMPARE(control<QComboBox>(&w, "CBempresa")->currentIndex(), 0);
        QCOMPARE(w.focusWidget(), control<QLineEdit>(&w, "Senha"));
    } else {
        QCOMPARE(mensagens.texts, QStringList{alerta});
        QCOMPARE(control<QLineEdit>(&w, "Operador")->text(), QString());
        QCOMPARE(w.focusWidget(), control<QLineEdit>(&w, "Operador"));
    }
}

void TstAcesso::wrongPasswordUpToTheThird()
{
    ModalWatcher mensagens;
    TFAcesso w;
    QVERIFY(showActive(&w));
    digitaOperador(w, QStringLiteral("7"));
    for (int i = 0; i < 3; ++i)
        digitaSenhaEEntra(w, QStringLiteral("errada"));
    QCOMPARE(mensagens.texts, (QStringList{QStringLiteral("Senha incorreta, tente novamente."),
                                           QStringLiteral("Senha incorreta, tente novamente."),
                                           QStringLiteral("Senha incorreta.")}));
    QCOMPARE(m_env.clientServices.endings, 1);
    QCOMPARE(ContadorTentativasLogin(), 3);
    QCOMPARE(w.focusWidget(), control<QLineEdit>(&w, "Senha"));
    QCOMPARE(w.result(), int(QDialog::Rejected));
}

void TstAcesso::checks_data()
{
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QString>("empresa");
    QTest::addColumn<int>("diasDoComputador");
    QTest::addColumn<QString>("acessos"); // null: keep the demo value of operator 8
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<bool>("entra");
    QTest::newRow("success") << "7"
                             << "ana123"
                             << "12" << 0 << QString() << "" << true;
    QTest::newRow("password in capitals") << "7"
                                          << "ANA123"
                                          << "12" << 0 << QString() << "" << true;
    QTest::newRow("seven characters compared on six") << "7"
                                                      << "ana1234"
                                                      << "12" << 0 << QString() << "" << true;
    QTest::newRow("code of four digits") << "1234"
                                         << "diana"
                                         << "15" << 0 << QString() << "" << true;
    QTest::newRow("blocked operator") << "9"
                                      << "carlos"
                                      << "12" << 0 << QString() << "Usuario Bloqueado" << false;
    QTest::newRow("without right 1") << "8"
                                     << "bruno"
                                     << "12" << 0 << " XX"
                                     << "Usuario não autorizado para este sistema" << false;
    QTest::newRow("computer a day ahead") << "7"
                                          << "ana123"
                                          << "12" << 1 << QString() << "DATA" << false;
    QTest::newRow("computer a day behind") << "7"
                                           << "ana123"
                                           << "12" << -1 << QString() << "DATA" << false;
    QTest::newRow("inactive company") << "7"
                                      << "ana123"
                                      << "20" << 0 << QString() << "Empresa Inativa. Acesso Negado" << false;
}

void TstAcesso::checks()
{
    QFETCH(QString, operador);
    QFETCH(QString, senha);
    QFETCH(QString, empresa);
    QFETCH(int, diasDoComputador);
    QFETCH(QString, acessos);
    QFETCH(QString, mensagem);
    QFETCH(bool, entra);
    ClientEnvironment::command(QStringLiteral("update USUARIOS set ACESSOS_AUTO = ") +
                               Aspas(acessos.isNull() ? QStringLiteral("XNNXXXXXXX") : acessos) +
                               QStringLiteral(" where CODIGO = 8"));
    m_env.clientServices.pinnedToday = QDate::currentDate().addDays(diasDoComputador);

    ModalWatcher mensagens;
    TFAcesso w;
    QVERIFY(showActive(&w));
    digitaOperador(w, operador);
    const int indice =
        control<QComboBox>(&w, "CBempresa")->findText(empresa + QLatin1Char('-'), Qt::MatchStartsWith);
    QVERIFY(indice >= 0);
    control<QComboBox>(&w, "CBempresa")->setCurrentIndex(indice);
    digitaSenhaEEntra(w, senha);

    if (entra) {
        QVERIFY(mensagens.texts.isEmpty());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(w.Tag, 1);
        QCOMPARE(loginState().CodUsuario, operador.toInt());
        QCOMPARE(loginState().CodEmpresa, empresa);
        QVERIFY(!loginState().NomeUsuario.isEmpty());
        QVERIFY(!loginState().NomeEmpresa.isEmpty());
        QCOMPARE(loginState().DataServidor, QDate::currentDate());
        QCOMPARE(m_env.clientServices.endings, 0);
        return;
    }
    if (mensagem == QStringLiteral("DATA"))
        mensagem = QStringLiteral("Data do seu computador esta diferente do servidor\rData do Servidor: ") +
                   QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(mensagens.texts, QStringList{mensagem});
    QCOMPARE(m_env.clientServices.endings, 1);
    QVERIFY(w.result() != int(QDialog::Accepted));
}

void TstAcesso::enterInPasswordWithEmptyCode()
{
    ModalWatcher mensagens;
    TFAcesso w;
    QVERIFY(showActive(&w));
    digitaOperador(w, QString());
    QVERIFY(!control<QToolButton>(&w, "bOK")->isEnabled());
    QVERIFY(mensagens.texts.isEmpty());
    // Enter in the password runs the check even with "Entrar" disabled; the code becomes 000.
    digitaSenhaEEntra(w, QStringLiteral("x"));
    QCOMPARE(control<QLineEdit>(&w, "Operador")->text(), QStringLiteral("000"));
    QCOMPARE(mensagens.texts, QStringList{QStringLiteral("Senha incorreta, tente novamente.")});
    QCOMPARE(ContadorTentativasLogin(), 1);
}

void TstAcesso::closesOnlyAfterLogin()
{
    TFAcesso w;
    QVERIFY(showActive(&w));
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(w.isVisible());
}

void TstAcesso::loginFromMenuRefreshesRights()
{
    MainWindowFixture mainWindow;
    TFMenu &menu = mainWindow.window;
    loginState().CodUsuario = 7;
    loginState().NomeUsuario = QStringLiteral("ANA PAULA SOUZA");
    loginState().AcessosUsuario = QString(99, QLatin1Char('X'));
    menu.MostraOperador();
    menu.AplicaAcessos();
    QVERIFY(control<QToolButton>(&menu, "bAutorizacao")->isEnabled());
    ClientEnvironment::command(QStringLiteral("update USUARIOS set ACESSOS_AUTO = 'XNNXX' where CODIGO = 8"));

    // The login window opens modally from "Login"; operator 8 logs in there.
    ModalWatcher inesperadas;
    ModalAnswer::onNext([](QWidget *janela) {
        auto &w = *static_cast<TFAcesso *>(janela);
        digitaOperador(w, QStringLiteral("8"));
        digitaSenhaEEntra(w, QStringLiteral("bruno"));
    });
    QTest::mouseClick(control<QToolButton>(&menu, "JvXPButton24"), Qt::LeftButton);
    QCOMPARE(loginState().CodUsuario, 8);
    QVERIFY(!control<QToolButton>(&menu, "bAutorizacao")->isEnabled());
    QVERIFY(!control<QToolButton>(&menu, "bRelatorio")->isEnabled());
    QCOMPARE(menu.textoPainel(1), QStringLiteral("8 - BRUNO LIMA"));
    QCOMPARE(inesperadas.texts, QStringList{});
}

QTEST_MAIN(TstAcesso)
#include "tst_acesso.moc"
