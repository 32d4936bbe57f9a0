<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>Accessibility</name>
    <message>
        <source>Open items</source>
        <translation>Itens em aberto</translation>
    </message>
    <message numerus="yes">
        <source>%n items</source>
        <translation>
            <numerusform>%n item</numerusform>
            <numerusform>%n itens</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AccountNotices</name>
    <message>
        <source>The remembered accounts could not be opened: the secret store did not give their key.</source>
        <translation>Não foi possível abrir as contas salvas: o chaveiro não forneceu a chave delas.</translation>
    </message>
    <message>
        <source>The remembered accounts could not be opened, and their file could not be moved aside.</source>
        <translation>Não foi possível abrir as contas salvas, e o arquivo delas não pôde ser guardado à parte.</translation>
    </message>
    <message>
        <source>The remembered accounts could not be opened (another key, or a damaged file); the file was kept as %1. Sign in again.</source>
        <translation>Não foi possível abrir as contas salvas (outra chave ou arquivo danificado); o arquivo foi mantido como %1. Entre novamente.</translation>
    </message>
    <message>
        <source>the remembered accounts could not be opened, so their file was left as it was</source>
        <translation>não foi possível abrir as contas salvas, então o arquivo delas ficou como estava</translation>
    </message>
    <message>
        <source>the secret store did not give the key to seal them</source>
        <translation>o chaveiro não forneceu a chave para protegê-las</translation>
    </message>
    <message>
        <source>Signed in, but this account could not be remembered: %1</source>
        <translation>Você entrou, mas não foi possível lembrar esta conta: %1</translation>
    </message>
</context>
<context>
    <name>Autostart</name>
    <message>
        <source>Start at login was not set: the program&apos;s path holds control characters (%1).</source>
        <translation>A inicialização ao fazer login não foi ativada: o caminho do programa contém caracteres de controle (%1).</translation>
    </message>
    <message>
        <source>Could not change the start at login.</source>
        <translation>Não foi possível alterar a inicialização ao fazer login.</translation>
    </message>
    <message>
        <source>Could not remove %1.</source>
        <translation>Não foi possível remover %1.</translation>
    </message>
</context>
<context>
    <name>BusyState</name>
    <message>
        <source>Talking to Tovik</source>
        <translation>Comunicando com o Tovik</translation>
    </message>
</context>
<context>
    <name>CardFilter</name>
    <message>
        <source>%1 open</source>
        <extracomment>The list&apos;s count of open items</extracomment>
        <translation>%1 em aberto</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <extracomment>While a filter narrows the list: %1 items shown of &quot;%2 open&quot;</extracomment>
        <translation>%1 de %2</translation>
    </message>
</context>
<context>
    <name>CommandDesk</name>
    <message>
        <source>Added #%1 &quot;%2&quot;</source>
        <translation>Adicionado: #%1 “%2”</translation>
    </message>
    <message>
        <source>, due %1</source>
        <translation>, prazo %1</translation>
    </message>
    <message>
        <source>TovikTodo is ending.</source>
        <translation>O TovikTodo está sendo encerrado.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>tovik: %1
Try &apos;tovik --help&apos;.
</source>
        <translation>tovik: %1
Tente &apos;tovik --help&apos;.
</translation>
    </message>
    <message>
        <source>could not read the standard input.</source>
        <translation>não foi possível ler a entrada padrão.</translation>
    </message>
    <message>
        <source>the standard input holds more than %1 bytes.</source>
        <translation>a entrada padrão tem mais de %1 bytes.</translation>
    </message>
    <message>
        <source>--add - and --due - cannot both read the standard input.</source>
        <translation>--add - e --due - não podem ler os dois a entrada padrão.</translation>
    </message>
    <message>
        <source>--add needs the item&apos;s text.</source>
        <translation>--add precisa do texto do item.</translation>
    </message>
    <message>
        <source>the item&apos;s text is too long to hand to TovikTodo (at most about %1 KB).</source>
        <translation>o texto do item é longo demais para passar ao TovikTodo (no máximo cerca de %1 KB).</translation>
    </message>
    <message>
        <source>TovikTodo: your open items, with reminders.</source>
        <translation>TovikTodo: seus itens em aberto, com lembretes.</translation>
    </message>
    <message>
        <source>Add an item through the running program and print it. With &quot;-&quot; its text is read from the standard input, where other users cannot see it.</source>
        <translation>Adiciona um item pelo programa em execução e o exibe. Com &quot;-&quot; o texto é lido da entrada padrão, onde outros usuários não podem vê-lo.</translation>
    </message>
    <message>
        <source>title</source>
        <extracomment>The value of --add, as the help names it</extracomment>
        <translation>título</translation>
    </message>
    <message>
        <source>When the added item is due, in words (&quot;tomorrow 9am&quot;); &quot;-&quot; reads it from the standard input.</source>
        <translation>Quando vence o item adicionado, em palavras (&quot;tomorrow 9am&quot;); &quot;-&quot; lê o prazo da entrada padrão.</translation>
    </message>
    <message>
        <source>when</source>
        <extracomment>The value of --due, as the help names it</extracomment>
        <translation>quando</translation>
    </message>
    <message>
        <source>Open the small add window.</source>
        <translation>Abre a janela pequena para adicionar.</translation>
    </message>
    <message>
        <source>Start in the tray without showing the list window.</source>
        <translation>Inicia na bandeja sem mostrar a janela da lista.</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;.</source>
        <translation>argumento inesperado &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>--due goes with --add.</source>
        <translation>--due só vale junto com --add.</translation>
    </message>
    <message>
        <source>--add and --quick-add do not go together.</source>
        <translation>--add e --quick-add não podem ser usados juntos.</translation>
    </message>
</context>
<context>
    <name>DueChoice</name>
    <message>
        <source>Due…</source>
        <translation>Prazo…</translation>
    </message>
    <message>
        <source>Due date</source>
        <translation>Prazo</translation>
    </message>
    <message>
        <source>When is it due?
A date and time, or words like &quot;friday 9am&quot; or &quot;tomorrow&quot;.</source>
        <translation>Quando vence?
Uma data e hora, ou palavras como &quot;friday 9am&quot; ou &quot;tomorrow&quot;.</translation>
    </message>
    <message>
        <source>Due %1</source>
        <translation>Prazo %1</translation>
    </message>
</context>
<context>
    <name>Failure</name>
    <message>
        <source>The server sent something unexpected.</source>
        <translation>O servidor enviou algo inesperado.</translation>
    </message>
    <message>
        <source>The connection to Tovik is not secure: its certificate is for another name.</source>
        <translation>A conexão com o Tovik não é segura: o certificado é de outro nome.</translation>
    </message>
    <message>
        <source>The connection to Tovik is not secure: its certificate is out of date.</source>
        <translation>A conexão com o Tovik não é segura: o certificado está vencido.</translation>
    </message>
    <message>
        <source>The connection to Tovik is not secure: its certificate is not from an authority this computer trusts.</source>
        <translation>A conexão com o Tovik não é segura: o certificado não é de uma autoridade em que este computador confia.</translation>
    </message>
    <message>
        <source>The connection to Tovik is not secure: its certificate is not valid.</source>
        <translation>A conexão com o Tovik não é segura: o certificado não é válido.</translation>
    </message>
    <message>
        <source>Could not reach the proxy %1. Check the proxy settings.</source>
        <translation>Não foi possível alcançar o proxy %1. Verifique as configurações de proxy.</translation>
    </message>
    <message>
        <source>TovikTodo has no password that the proxy %1 accepts.</source>
        <translation>O TovikTodo não tem uma senha que o proxy %1 aceite.</translation>
    </message>
    <message>
        <source>Tovik could not be reached through the proxy %1 (it answered %2).</source>
        <translation>Não foi possível alcançar o Tovik pelo proxy %1 (ele respondeu %2).</translation>
    </message>
    <message>
        <source>That address could not be understood.</source>
        <translation>Não foi possível entender esse endereço.</translation>
    </message>
    <message>
        <source>Could not start the request.</source>
        <translation>Não foi possível iniciar a solicitação.</translation>
    </message>
    <message>
        <source>Could not reach Tovik. Check your connection.</source>
        <translation>Não foi possível alcançar o Tovik. Verifique sua conexão.</translation>
    </message>
    <message>
        <source>Tovik did not answer.</source>
        <translation>O Tovik não respondeu.</translation>
    </message>
    <message>
        <source>Could not reach Tovik (error %1).</source>
        <translation>Não foi possível alcançar o Tovik (erro %1).</translation>
    </message>
    <message>
        <source>The call was abandoned.</source>
        <translation>A solicitação foi cancelada.</translation>
    </message>
    <message>
        <source>The call failed.</source>
        <translation>A solicitação falhou.</translation>
    </message>
    <message>
        <source>That did not work.</source>
        <translation>Não deu certo.</translation>
    </message>
    <message>
        <source>The server returned %1.</source>
        <translation>O servidor retornou %1.</translation>
    </message>
    <message>
        <source>Could not read the accounts file %1: %2</source>
        <translation>Não foi possível ler o arquivo de contas %1: %2</translation>
    </message>
    <message>
        <source>The accounts file %1 is not a regular file.</source>
        <translation>O arquivo de contas %1 não é um arquivo comum.</translation>
    </message>
    <message>
        <source>Could not save the accounts in %1: %2</source>
        <translation>Não foi possível salvar as contas em %1: %2</translation>
    </message>
    <message>
        <source>Could not lock the accounts with %1: %2</source>
        <translation>Não foi possível bloquear as contas com %1: %2</translation>
    </message>
    <message>
        <source>Could not keep the list in %1: %2</source>
        <translation>Não foi possível guardar a lista em %1: %2</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>Não foi possível gravar %1: %2</translation>
    </message>
    <message>
        <source>Could not make the folder %1: %2</source>
        <translation>Não foi possível criar a pasta %1: %2</translation>
    </message>
    <message>
        <source>Could not lock the waiting changes with %1: %2</source>
        <translation>Não foi possível bloquear as alterações pendentes com %1: %2</translation>
    </message>
    <message>
        <source>Could not remove %1</source>
        <translation>Não foi possível remover %1</translation>
    </message>
</context>
<context>
    <name>HandOver</name>
    <message>
        <source>TovikTodo could not be started.</source>
        <translation>Não foi possível iniciar o TovikTodo.</translation>
    </message>
    <message>
        <source>TovikTodo is running but does not answer, so the item was not added. Try again once it answers.</source>
        <translation>O TovikTodo está em execução, mas não responde, então o item não foi adicionado. Tente de novo quando ele responder.</translation>
    </message>
    <message>
        <source>TovikTodo is running but does not answer.</source>
        <translation>O TovikTodo está em execução, mas não responde.</translation>
    </message>
    <message>
        <source>TovikTodo took the item, then stopped answering before it said how it went. Look at your list before you add it again.</source>
        <translation>O TovikTodo recebeu o item e parou de responder antes de dizer como foi. Confira sua lista antes de adicioná-lo de novo.</translation>
    </message>
</context>
<context>
    <name>HomeCheck</name>
    <message>
        <source>TovikTodo cannot start: HOME is not set, so there is no folder to keep its files in.</source>
        <translation>O TovikTodo não pode iniciar: HOME não está definido, então não há pasta para guardar os arquivos dele.</translation>
    </message>
    <message>
        <source>TovikTodo cannot start: HOME (%1) is not an absolute path.</source>
        <translation>O TovikTodo não pode iniciar: HOME (%1) não é um caminho absoluto.</translation>
    </message>
    <message>
        <source>TovikTodo cannot start: HOME (%1) is not a folder.</source>
        <translation>O TovikTodo não pode iniciar: HOME (%1) não é uma pasta.</translation>
    </message>
</context>
<context>
    <name>Instance</name>
    <message>
        <source>TovikTodo ended before it answered.</source>
        <translation>O TovikTodo foi encerrado antes de responder.</translation>
    </message>
    <message>
        <source>
  %1 is not a folder of yours that only you can enter</source>
        <translation>
  %1 não é uma pasta sua que só você pode acessar</translation>
    </message>
    <message>
        <source>
  XDG_RUNTIME_DIR (%1) is not a folder of yours that only you can enter</source>
        <translation>
  XDG_RUNTIME_DIR (%1) não é uma pasta sua que só você pode acessar</translation>
    </message>
    <message>
        <source>
  %1 is too long a path for a socket</source>
        <translation>
  %1 é um caminho longo demais para um socket</translation>
    </message>
    <message>
        <source>TovikTodo has no private folder for the socket its running copy listens on:</source>
        <translation>O TovikTodo não tem uma pasta privada para o socket em que o programa em execução escuta:</translation>
    </message>
    <message>
        <source>TovikTodo did not finish it.</source>
        <translation>O TovikTodo não concluiu o pedido.</translation>
    </message>
</context>
<context>
    <name>KeyringWait</name>
    <message>
        <source>Waiting for the keyring to unlock…</source>
        <translation>Aguardando o desbloqueio do chaveiro…</translation>
    </message>
</context>
<context>
    <name>ProgramOptions</name>
    <message>
        <source>Remind me when items are due</source>
        <translation>Lembrar quando os itens vencerem</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>Iniciar ao fazer login</translation>
    </message>
</context>
<context>
    <name>Prompts</name>
    <message>
        <source>Send it again?</source>
        <translation>Enviar de novo?</translation>
    </message>
    <message>
        <source>Send again</source>
        <translation>Enviar de novo</translation>
    </message>
    <message>
        <source>Don&apos;t send</source>
        <translation>Não enviar</translation>
    </message>
    <message>
        <source>Ask later</source>
        <translation>Perguntar depois</translation>
    </message>
</context>
<context>
    <name>QGuiApplication</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <comment>Translate this string to the string &apos;LTR&apos; in left-to-right languages or to &apos;RTL&apos; in right-to-left languages (such as Hebrew and Arabic) to get proper widget layout.</comment>
        <translation>LTR</translation>
    </message>
</context>
<context>
    <name>Reminders</name>
    <message>
        <source>Due now</source>
        <translation>Vence agora</translation>
    </message>
    <message>
        <source>Done</source>
        <extracomment>Button of a reminder: marks the item as done</extracomment>
        <translation>Concluir</translation>
    </message>
    <message>
        <source>Snooze a day</source>
        <translation>Adiar um dia</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Mostrar</translation>
    </message>
    <message>
        <source>1 item is overdue</source>
        <translation>1 item está atrasado</translation>
    </message>
    <message numerus="yes">
        <source>%n items are overdue</source>
        <translation>
            <numerusform>%n item está atrasado</numerusform>
            <numerusform>%n itens estão atrasados</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>e mais %n</numerusform>
            <numerusform>e mais %n</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>The remembered accounts in %1 could not be read.</source>
        <translation>Não foi possível ler as contas salvas em %1.</translation>
    </message>
    <message>
        <source>Its socket could not be opened, so a second start would not find it.</source>
        <translation>Não foi possível abrir o socket do programa, então uma segunda inicialização não o encontraria.</translation>
    </message>
    <message>
        <source>TovikTodo cannot go on:
</source>
        <translation>O TovikTodo não pode continuar:
</translation>
    </message>
</context>
<context>
    <name>TAccountSession</name>
    <message>
        <source>TovikTodo ended before Tovik answered; the item may not have been added.</source>
        <translation>O TovikTodo foi encerrado antes de o Tovik responder; o item pode não ter sido adicionado.</translation>
    </message>
    <message>
        <source>Updated %1 - checking…</source>
        <translation>Atualizado às %1 - verificando…</translation>
    </message>
    <message>
        <source>The list is up to date, but the account could not be remembered: %1</source>
        <translation>A lista está atualizada, mas não foi possível lembrar a conta: %1</translation>
    </message>
    <message>
        <source>Offline since %1. Showing the list as it was.</source>
        <translation>Offline desde %1. Mostrando a lista como estava.</translation>
    </message>
    <message>
        <source>Noted. It is still on the list.</source>
        <translation>Anotado. O item continua na lista.</translation>
    </message>
    <message>
        <source>Noted work on it. It is still on the list.</source>
        <translation>Esforço anotado. O item continua na lista.</translation>
    </message>
    <message>
        <source>Sent a copy to %1. They cannot change it.</source>
        <translation>Uma cópia foi enviada para %1. Quem recebe não pode alterá-la.</translation>
    </message>
</context>
<context>
    <name>TDoubtAsker</name>
    <message>
        <source>TovikTodo</source>
        <translation>TovikTodo</translation>
    </message>
</context>
<context>
    <name>TItemCard</name>
    <message numerus="yes">
        <source>%n updates</source>
        <translation>
            <numerusform>%n atualização</numerusform>
            <numerusform>%n atualizações</numerusform>
        </translation>
    </message>
    <message>
        <source>Done</source>
        <extracomment>Menu entry: marks the item as done</extracomment>
        <translation>Concluir</translation>
    </message>
    <message>
        <source>Snooze a day</source>
        <extracomment>Menu entry: moves the item out of the way until tomorrow</extracomment>
        <translation>Adiar um dia</translation>
    </message>
    <message>
        <source>Add Effort…</source>
        <translation>Registrar esforço…</translation>
    </message>
    <message>
        <source>Edit…</source>
        <translation>Editar…</translation>
    </message>
    <message>
        <source>Add to calendar</source>
        <translation>Adicionar à agenda</translation>
    </message>
    <message>
        <source>Email a copy to…</source>
        <translation>Enviar uma cópia por e-mail para…</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Excluir</translation>
    </message>
    <message>
        <source>waiting to send</source>
        <translation>aguardando envio</translation>
    </message>
    <message>
        <source>number %1</source>
        <extracomment>The item&apos;s number, as a screen reader says it</extracomment>
        <translation>número %1</translation>
    </message>
    <message>
        <source>finished, waiting to send</source>
        <translation>concluído, aguardando envio</translation>
    </message>
    <message>
        <source>deleted, waiting to send</source>
        <translation>excluído, aguardando envio</translation>
    </message>
    <message>
        <source>changed, waiting to send</source>
        <translation>alterado, aguardando envio</translation>
    </message>
    <message>
        <source>long term</source>
        <translation>longo prazo</translation>
    </message>
    <message>
        <source>overdue, due %1</source>
        <translation>atrasado, prazo %1</translation>
    </message>
    <message>
        <source>due %1</source>
        <translation>prazo %1</translation>
    </message>
    <message>
        <source>urgent</source>
        <translation>urgente</translation>
    </message>
    <message>
        <source>calendar out of date</source>
        <translation>agenda desatualizada</translation>
    </message>
    <message>
        <source>in calendar</source>
        <translation>na agenda</translation>
    </message>
    <message numerus="yes">
        <source>%n blocks of effort</source>
        <translation>
            <numerusform>%n bloco de esforço</numerusform>
            <numerusform>%n blocos de esforço</numerusform>
        </translation>
    </message>
    <message>
        <source>note: %1</source>
        <translation>nota: %1</translation>
    </message>
    <message>
        <source>WAITING TO SEND</source>
        <translation>AGUARDANDO ENVIO</translation>
    </message>
    <message>
        <source>LONG TERM</source>
        <translation>LONGO PRAZO</translation>
    </message>
    <message>
        <source>OVERDUE · %1</source>
        <translation>ATRASADO · %1</translation>
    </message>
    <message>
        <source>URGENT</source>
        <translation>URGENTE</translation>
    </message>
    <message>
        <source>CALENDAR OUT OF DATE</source>
        <translation>AGENDA DESATUALIZADA</translation>
    </message>
    <message>
        <source>IN CALENDAR</source>
        <translation>NA AGENDA</translation>
    </message>
</context>
<context>
    <name>TOfflineQueue</name>
    <message>
        <source>The changes waiting to be sent could not be read.</source>
        <translation>Não foi possível ler as alterações que aguardam envio.</translation>
    </message>
    <message>
        <source>The changes waiting to be sent will be read once the keyring is unlocked.</source>
        <translation>As alterações que aguardam envio serão lidas assim que o chaveiro for desbloqueado.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; may not have been sent: %2</source>
        <translation>“%1” pode não ter sido enviado: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be sent: %2</source>
        <translation>Não foi possível enviar “%1”: %2</translation>
    </message>
    <message>
        <source>1 change waiting to be sent</source>
        <translation>1 alteração aguardando envio</translation>
    </message>
    <message numerus="yes">
        <source>%n changes waiting to be sent</source>
        <translation>
            <numerusform>%n alteração aguardando envio</numerusform>
            <numerusform>%n alterações aguardando envio</numerusform>
        </translation>
    </message>
    <message>
        <source>This change is waiting to be sent.</source>
        <translation>Esta alteração está aguardando envio.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is waiting to be sent to Tovik.</source>
        <translation>“%1” está aguardando o envio ao Tovik.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is waiting to be sent to Tovik, but only while TovikTodo runs: %2</source>
        <translation>“%1” está aguardando o envio ao Tovik, mas só enquanto o TovikTodo estiver aberto: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; may not have been sent to Tovik.</source>
        <translation>“%1” pode não ter sido enviado ao Tovik.</translation>
    </message>
    <message>
        <source>The changes waiting to be sent could not be kept for the next start: %1</source>
        <translation>Não foi possível guardar as alterações que aguardam envio para a próxima inicialização: %1</translation>
    </message>
    <message>
        <source>The changes waiting to be sent could not be marked as being sent, so none was sent; they will be tried again: %1</source>
        <translation>Não foi possível marcar as alterações que aguardam envio como em envio, então nenhuma foi enviada; elas serão tentadas de novo: %1</translation>
    </message>
</context>
<context>
    <name>TProgramOptions</name>
    <message>
        <source>Reminders are on for now, but the choice could not be kept in %1.</source>
        <translation>Os lembretes estão ativados por enquanto, mas não foi possível guardar a escolha em %1.</translation>
    </message>
    <message>
        <source>Reminders are off for now, but the choice could not be kept in %1.</source>
        <translation>Os lembretes estão desativados por enquanto, mas não foi possível guardar a escolha em %1.</translation>
    </message>
</context>
<context>
    <name>TSessionHost</name>
    <message>
        <source>1 change waiting to be sent was not sent.</source>
        <translation>1 alteração que aguardava envio não foi enviada.</translation>
    </message>
    <message>
        <source>%1 changes waiting to be sent were not sent.</source>
        <translation>%1 alterações que aguardavam envio não foram enviadas.</translation>
    </message>
</context>
<context>
    <name>TfrmChat</name>
    <message>
        <source>The host has turned chat off. What was said stays readable.</source>
        <translation>O anfitrião desativou o chat. O que já foi dito continua legível.</translation>
    </message>
    <message>
        <source>You</source>
        <extracomment>The user, among the chat&apos;s people and as the author of a message</extracomment>
        <translation>Você</translation>
    </message>
    <message>
        <source> (host)</source>
        <translation> (anfitrião)</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>Mensagens</translation>
    </message>
    <message>
        <source>Say something to the others</source>
        <translation>Diga algo aos outros</translation>
    </message>
    <message>
        <source>Chat message</source>
        <translation>Mensagem do chat</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Enviar</translation>
    </message>
    <message>
        <source>Turn chat off</source>
        <translation>Desativar o chat</translation>
    </message>
    <message>
        <source>Turn chat on</source>
        <translation>Ativar o chat</translation>
    </message>
    <message>
        <source>%1 here now</source>
        <translation>%1 aqui agora</translation>
    </message>
    <message>
        <source>The messages may be out of date: %1</source>
        <translation>As mensagens podem estar desatualizadas: %1</translation>
    </message>
</context>
<context>
    <name>TfrmDone</name>
    <message>
        <source>Crossed off</source>
        <extracomment>Title of the window of the finished items</extracomment>
        <translation>Concluídos</translation>
    </message>
    <message>
        <source>Finished items</source>
        <translation>Itens concluídos</translation>
    </message>
    <message>
        <source>Add or edit a note</source>
        <translation>Adicionar ou editar uma nota</translation>
    </message>
    <message>
        <source>Put back on the list</source>
        <translation>Devolver à lista</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>Note</source>
        <extracomment>Title of the prompt for a finished item&apos;s note</extracomment>
        <translation>Nota</translation>
    </message>
    <message numerus="yes">
        <source>%n finished</source>
        <translation>
            <numerusform>%n concluído</numerusform>
            <numerusform>%n concluídos</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>This device was signed out. Sign in again.</source>
        <translation>Este dispositivo foi desconectado. Entre novamente.</translation>
    </message>
    <message>
        <source>Accounts</source>
        <translation>Contas</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Entrar</translation>
    </message>
    <message>
        <source>PRO</source>
        <extracomment>The mark of a paid account beside the count of open items</extracomment>
        <translation>PRO</translation>
    </message>
    <message>
        <source>Sign in to TovikTodo first.</source>
        <translation>Entre no TovikTodo primeiro.</translation>
    </message>
    <message>
        <source>Delete this item?</source>
        <translation>Excluir este item?</translation>
    </message>
    <message>
        <source>It will be gone from the list for good.</source>
        <translation>Ele sairá da lista para sempre.</translation>
    </message>
    <message>
        <source>Edit item</source>
        <translation>Editar item</translation>
    </message>
    <message>
        <source>What it says</source>
        <extracomment>Label of the item&apos;s text in the edit prompt</extracomment>
        <translation>Texto do item</translation>
    </message>
    <message>
        <source>Note (optional)</source>
        <translation>Nota (opcional)</translation>
    </message>
    <message>
        <source>Email a copy</source>
        <translation>Enviar uma cópia por e-mail</translation>
    </message>
    <message>
        <source>Send it to</source>
        <translation>Enviar para</translation>
    </message>
    <message>
        <source>A note to go with it (optional)</source>
        <translation>Uma mensagem junto (opcional)</translation>
    </message>
    <message>
        <source>Crossed off</source>
        <extracomment>Button: opens the window of the finished items</extracomment>
        <translation>Concluídos</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>Nothing open. Nothing will be emailed until you add something.</source>
        <translation>Nada em aberto. Nenhum e-mail será enviado até você adicionar algo.</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Desfazer</translation>
    </message>
    <message>
        <source>Filter the list</source>
        <translation>Filtrar a lista</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filtro</translation>
    </message>
    <message>
        <source>Shows only the items whose title or note holds this text</source>
        <translation>Mostra só os itens cujo título ou nota contém este texto</translation>
    </message>
    <message>
        <source>call the dentist tomorrow 9am</source>
        <extracomment>An example of an item typed with its due time, in the box where items are typed. Tovik reads due times in English only, so &quot;tomorrow 9am&quot; stays as it is.</extracomment>
        <translation>ligar para o dentista tomorrow 9am</translation>
    </message>
    <message>
        <source>New item</source>
        <translation>Novo item</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Adicionar</translation>
    </message>
    <message>
        <source>Calendar files open from the email or the web for now.</source>
        <translation>Por enquanto, os arquivos de agenda abrem pelo e-mail ou pela web.</translation>
    </message>
    <message>
        <source>Clear the filter</source>
        <translation>Limpar o filtro</translation>
    </message>
    <message>
        <source>Nothing was changed: the account changed while the question was open.</source>
        <translation>Nada foi alterado: a conta mudou enquanto a pergunta estava aberta.</translation>
    </message>
</context>
<context>
    <name>TfrmProgress</name>
    <message>
        <source>How much effort was that?</source>
        <translation>Quanto esforço foi isso?</translation>
    </message>
    <message>
        <source>How much did you get done just now?  ·  </source>
        <translation>Quanto você fez agora há pouco?  ·  </translation>
    </message>
    <message>
        <source>a little</source>
        <extracomment>The smallest of five sizes of effort; the next are &quot;a bit&quot;, &quot;a fair chunk&quot;, &quot;a lot&quot;, &quot;a big push&quot;</extracomment>
        <translation>um pouquinho</translation>
    </message>
    <message>
        <source>a bit</source>
        <translation>um pouco</translation>
    </message>
    <message>
        <source>a fair chunk</source>
        <translation>uma boa parte</translation>
    </message>
    <message>
        <source>a lot</source>
        <translation>bastante</translation>
    </message>
    <message>
        <source>a big push</source>
        <translation>um grande avanço</translation>
    </message>
    <message>
        <source>Add effort</source>
        <translation>Registrar esforço</translation>
    </message>
    <message>
        <source>what the effort went on (optional)</source>
        <translation>no que foi o esforço (opcional)</translation>
    </message>
    <message>
        <source>Effort note</source>
        <translation>Nota do esforço</translation>
    </message>
    <message>
        <source>Note it</source>
        <extracomment>Button: records the effort chosen</extracomment>
        <translation>Registrar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>TfrmQuickAdd</name>
    <message>
        <source>Add an item</source>
        <translation>Adicionar um item</translation>
    </message>
    <message>
        <source>call the dentist tomorrow 9am</source>
        <extracomment>An example of an item typed with its due time. Tovik reads due times in English only, so &quot;tomorrow 9am&quot; stays as it is.</extracomment>
        <translation>ligar para o dentista tomorrow 9am</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Adicionar</translation>
    </message>
</context>
<context>
    <name>TfrmSignIn</name>
    <message>
        <source>Accounts</source>
        <translation>Contas</translation>
    </message>
    <message>
        <source>The todo list that comes to you. Sign in to run it from here.</source>
        <translation>A lista de tarefas que vem até você. Entre para cuidar dela daqui.</translation>
    </message>
    <message>
        <source>EMAIL</source>
        <translation>E-MAIL</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>PASSWORD</source>
        <translation>SENHA</translation>
    </message>
    <message>
        <source>Email me a code</source>
        <translation>Enviar um código por e-mail</translation>
    </message>
    <message>
        <source>I have a password</source>
        <translation>Tenho uma senha</translation>
    </message>
    <message>
        <source>ON THIS PC</source>
        <extracomment>Caption, in capitals, of the accounts remembered on this computer</extracomment>
        <translation>NESTE COMPUTADOR</translation>
    </message>
    <message>
        <source>Accounts on this PC</source>
        <translation>Contas neste computador</translation>
    </message>
    <message>
        <source>Use this one</source>
        <extracomment>Button: switches to the account chosen in the list above</extracomment>
        <translation>Usar esta</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>Sair</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Senha</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Entrar</translation>
    </message>
    <message>
        <source>Email me a code instead</source>
        <translation>Prefiro um código por e-mail</translation>
    </message>
    <message>
        <source>Only works once this address has been verified with a code.</source>
        <translation>Só funciona depois que este endereço for verificado com um código.</translation>
    </message>
    <message>
        <source>SIX-DIGIT CODE</source>
        <translation>CÓDIGO DE SEIS DÍGITOS</translation>
    </message>
    <message>
        <source>Six-digit code</source>
        <translation>Código de seis dígitos</translation>
    </message>
    <message>
        <source>Use a different address</source>
        <translation>Usar outro endereço</translation>
    </message>
    <message>
        <source>That does not look like an email address.</source>
        <translation>Isso não parece um endereço de e-mail.</translation>
    </message>
    <message>
        <source>Code sent to %1. It lasts 15 minutes.</source>
        <translation>Código enviado para %1. Ele vale por 15 minutos.</translation>
    </message>
    <message>
        <source>Signed out on this PC.</source>
        <translation>Sessão encerrada neste computador.</translation>
    </message>
</context>
<context>
    <name>TovikDock</name>
    <message>
        <source>Show list</source>
        <translation>Mostrar a lista</translation>
    </message>
    <message>
        <source>Add an item…</source>
        <translation>Adicionar um item…</translation>
    </message>
    <message>
        <source>Crossed off</source>
        <extracomment>Menu entry: opens the window of the finished items</extracomment>
        <translation>Concluídos</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>Quit TovikTodo</source>
        <translation>Sair do TovikTodo</translation>
    </message>
</context>
<context>
    <name>TrayBadge</name>
    <message>
        <source>%1 open, %2 overdue</source>
        <translation>%1 em aberto, %2 em atraso</translation>
    </message>
</context>
<context>
    <name>UndoOffer</name>
    <message>
        <source>Finished &quot;%1&quot;.</source>
        <translation>“%1” concluído.</translation>
    </message>
    <message>
        <source>Snoozed &quot;%1&quot;.</source>
        <translation>“%1” adiado.</translation>
    </message>
</context>
<context>
    <name>tovik::TAccountSession</name>
    <message>
        <source>The list is up to date, but this computer could not keep a copy: %1</source>
        <translation>A lista está atualizada, mas este computador não conseguiu guardar uma cópia: %1</translation>
    </message>
</context>
<context>
    <name>tovik::TAppearance</name>
    <message>
        <source>Appearance</source>
        <translation>Aparência</translation>
    </message>
    <message>
        <source>System</source>
        <translation>Do sistema</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Claro</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Escuro</translation>
    </message>
    <message>
        <source>The appearance is changed for now, but the choice could not be kept in %1.</source>
        <translation>A aparência foi alterada por enquanto, mas não foi possível guardar a escolha em %1.</translation>
    </message>
</context>
</TS>
