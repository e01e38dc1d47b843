<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AccountHeading</name>
    <message>
        <source>账号类型</source>
        <translation>Account type</translation>
    </message>
    <message>
        <source>订阅类型</source>
        <translation>Plan</translation>
    </message>
</context>
<context>
    <name>AccountSession</name>
    <message>
        <source>正在退出 WorkBuddy…</source>
        <translation>Quitting WorkBuddy…</translation>
    </message>
    <message>
        <source>正在保存当前账号…</source>
        <translation>Saving the current account…</translation>
    </message>
    <message>
        <source>正在交接会话…</source>
        <translation>Handing over sessions…</translation>
    </message>
    <message>
        <source>正在启动 WorkBuddy…</source>
        <translation>Starting WorkBuddy…</translation>
    </message>
    <message>
        <source>正在等待 WorkBuddy 完成登录…</source>
        <translation>Waiting for WorkBuddy to finish signing in…</translation>
    </message>
    <message>
        <source>另一项操作正在进行，请稍后再试。</source>
        <translation>Another operation is in progress. Try again in a moment.</translation>
    </message>
    <message>
        <source>未知的操作。</source>
        <translation>Unknown operation.</translation>
    </message>
</context>
<context>
    <name>AccountStore</name>
    <message>
        <source>账号库正被另一个 Tavrolin 进程使用，请稍后再试。</source>
        <translation>The account vault is in use by another Tavrolin process. Try again in a moment.</translation>
    </message>
    <message>
        <source>账号 uid 包含非法路径字符。</source>
        <translation>The account uid contains characters not allowed in a path.</translation>
    </message>
    <message>
        <source>账号元数据与认证快照不匹配。</source>
        <translation>The account details do not match its sign-in snapshot.</translation>
    </message>
    <message>
        <source>授权凭据为空。</source>
        <translation>The authorization credential is empty.</translation>
    </message>
    <message>
        <source>账号快照与账号 uid 不匹配。</source>
        <translation>The account snapshot does not match the account uid.</translation>
    </message>
</context>
<context>
    <name>AccountSwitchService</name>
    <message>
        <source>WorkBuddy 当前登录的账号尚未保存，切换会丢失它的登录态。请先保存它，或确认不保存后再切换。</source>
        <translation>The account signed in to WorkBuddy is not saved, and switching would lose its sign-in. Save it first, or confirm switching without saving.</translation>
    </message>
    <message>
        <source>WorkBuddy 当前没有登录的账号。</source>
        <translation>No account is signed in to WorkBuddy.</translation>
    </message>
    <message>
        <source>WorkBuddy 当前登录的账号已保存。</source>
        <translation>The account signed in to WorkBuddy is already saved.</translation>
    </message>
    <message>
        <source>目标账号的登录态不存在或已损坏。</source>
        <translation>The sign-in of the chosen account is missing or damaged.</translation>
    </message>
    <message>
        <source>WorkBuddy 未完成目标账号初始化。</source>
        <translation>WorkBuddy did not finish setting up the chosen account.</translation>
    </message>
</context>
<context>
    <name>AccountSwitcherModel</name>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>保存中</source>
        <translation>Saving…</translation>
    </message>
    <message>
        <source>保存当前账号？</source>
        <translation>Save the Current Account?</translation>
    </message>
    <message>
        <source>WorkBuddy 当前登录的“%1”还没有保存到 Tavrolin。不保存就切换到“%2”，它的登录态会丢失。</source>
        <translation>“%1”, signed in to WorkBuddy, is not saved to Tavrolin yet. Switching to “%2” without saving it loses its sign-in.</translation>
    </message>
    <message>
        <source>保存后切换</source>
        <translation>Save and Switch</translation>
    </message>
    <message>
        <source>不保存，直接切换</source>
        <translation>Switch Without Saving</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>AccountSwitcherPage</name>
    <message>
        <source>已保存账号</source>
        <translation>Saved accounts</translation>
    </message>
</context>
<context>
    <name>AccountTexts</name>
    <message>
        <source>已切换到 %1</source>
        <translation>Switched to %1</translation>
    </message>
    <message>
        <source>账号已添加</source>
        <translation>Account added</translation>
    </message>
    <message>
        <source>已删除 %1</source>
        <translation>Deleted %1</translation>
    </message>
    <message>
        <source>已保存 %1</source>
        <translation>Saved %1</translation>
    </message>
    <message>
        <source>当前 WorkBuddy 账号，尚未保存</source>
        <translation>Current WorkBuddy account, not saved</translation>
    </message>
</context>
<context>
    <name>AddAccountCard</name>
    <message>
        <source>添加账号</source>
        <translation>Add Account</translation>
    </message>
</context>
<context>
    <name>AppServices</name>
    <message>
        <source>无法读取用户目录。</source>
        <translation>Cannot read the home folder.</translation>
    </message>
    <message>
        <source>切换账号失败。</source>
        <translation>Could not switch accounts.</translation>
    </message>
    <message>
        <source>保存当前账号失败。</source>
        <translation>Could not save the current account.</translation>
    </message>
</context>
<context>
    <name>AppVersionModel</name>
    <message>
        <source>Tavrolin 版本 %1</source>
        <translation>Tavrolin version %1</translation>
    </message>
</context>
<context>
    <name>AuthSnapshotService</name>
    <message>
        <source>%1 包含符号链接。</source>
        <translation>%1 contains a symbolic link.</translation>
    </message>
    <message>
        <source>WorkBuddy 登录态目录不存在。</source>
        <translation>WorkBuddy’s sign-in folder does not exist.</translation>
    </message>
    <message>
        <source>%1 不能是符号链接。</source>
        <translation>%1 must not be a symbolic link.</translation>
    </message>
    <message>
        <source>没有找到可保存的 %1 登录态。</source>
        <translation>No %1 sign-in found to save.</translation>
    </message>
    <message>
        <source>WorkBuddy 的登录态有 %1，超过可保存的上限 %2。</source>
        <translation>WorkBuddy’s sign-in takes %1, more than the %2 that can be saved.</translation>
    </message>
    <message>
        <source>认证快照包含非法路径。</source>
        <translation>The sign-in snapshot contains a path that is not allowed.</translation>
    </message>
    <message>
        <source>认证快照缺少 %1。</source>
        <translation>The sign-in snapshot lacks %1.</translation>
    </message>
    <message>
        <source>%1 的临时备份路径已存在。</source>
        <translation>The temporary backup path of %1 already exists.</translation>
    </message>
    <message>
        <source>认证快照恢复失败，且原登录态回滚失败：%1；原错误：%2</source>
        <translation>Restoring the sign-in snapshot failed, and so did rolling back to the previous sign-in: %1; the original error: %2</translation>
    </message>
    <message>
        <source>认证快照无效。</source>
        <translation>The sign-in snapshot is not valid.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>%1 不接受参数“%2”。</source>
        <translation>%1 does not take the argument “%2”.</translation>
    </message>
    <message>
        <source>参数过多：最多 %1 个。</source>
        <translation>Too many arguments: at most %1.</translation>
    </message>
    <message>
        <source>参数过长：每个参数最多 %1 个字符。</source>
        <translation>Argument too long: at most %1 characters each.</translation>
    </message>
    <message>
        <source>--save-current 与 --discard-current 只能选一个。</source>
        <translation>Choose either --save-current or --discard-current, not both.</translation>
    </message>
    <message>
        <source>switch 只接受一个账号。</source>
        <translation>switch takes one account only.</translation>
    </message>
    <message>
        <source>switch 需要一个账号，或 --most-credits（两者只能选一个）。</source>
        <translation>switch needs an account or --most-credits (one of the two, not both).</translation>
    </message>
    <message>
        <source>账号名称不能为空。</source>
        <translation>The account name must not be empty.</translation>
    </message>
    <message>
        <source>用法：tavrolin list [--json]

按窗口中的顺序列出已保存的账号：名称、uid、类型、版本和缓存的剩余积分，
当前账号前标有 *。

  --json    输出一个 JSON 文档，字段相同
</source>
        <translation>Usage: tavrolin list [--json]

Lists the saved accounts in the order of the window: name, uid, type, version and
the cached credits left; the current account is marked with *.

  --json    Print one JSON document with the same fields
</translation>
    </message>
    <message>
        <source>用法：tavrolin switch &lt;账号&gt;
      tavrolin switch --most-credits

让 WorkBuddy 改用一个已保存的账号登录。&lt;账号&gt; 可以是完整的 uid、
至少 6 个字符且只属于一个账号的 uid 前缀，或账号的昵称。
切换的各个阶段显示在标准错误输出上。指定的已是当前账号而 WorkBuddy
没有在运行时，启动 WorkBuddy。

WorkBuddy 当前登录的账号尚未保存时，切换会丢失它的登录态，因此不执行，
除非指定下面两个选项之一。

  --most-credits       切换到剩余积分最多的账号（尽量先刷新积分，
                       取不到时用缓存的数值；当前账号已是最多时不切换）
  --save-current       先把尚未保存的当前账号存到 Tavrolin，再切换
  --discard-current    不保存尚未保存的当前账号，直接切换（它的登录态会丢失）
</source>
        <translation>Usage: tavrolin switch &lt;account&gt;
       tavrolin switch --most-credits

Signs WorkBuddy in to a saved account. &lt;account&gt; can be the full uid, a uid prefix
of at least 6 characters that belongs to one account only, or the account&apos;s
nickname. The stages of the switch are shown on standard error. When the account
given is already the current one and WorkBuddy is not running, starts WorkBuddy.

When the account signed in to WorkBuddy is not saved, switching would lose its
sign-in, so the switch is not made unless one of the two options below is given.

  --most-credits       Switch to the account with the most credits left (refreshing
                       the credits first where it can, the cached figures where it
                       cannot; no switch when the current account has the most)
  --save-current       Save the unsaved current account to Tavrolin, then switch
  --discard-current    Switch without saving the unsaved current account (its
                       sign-in is lost)
</translation>
    </message>
    <message>
        <source>用法：tavrolin credits [--json]

刷新每个已保存账号的剩余积分并列出。取不到的积分显示上次保存的数值，
并以 ~ 标出（JSON 中 &quot;fresh&quot;: false）；一个也取不到时以退出码 1 结束。

  --json    输出一个 JSON 文档
</source>
        <translation>Usage: tavrolin credits [--json]

Refreshes the credits left on every saved account and lists them. Credits that
cannot be fetched show the last saved figure, marked with ~ (&quot;fresh&quot;: false in
JSON); exits with code 1 when none can be fetched.

  --json    Print one JSON document
</translation>
    </message>
    <message>
        <source>用法：tavrolin usage [--json]

当前登录账号今日、昨日、本周、本月和今年的积分与 Token 用量。

  --json    输出一个 JSON 文档
</source>
        <translation>Usage: tavrolin usage [--json]

The credits and tokens the signed-in account used today, yesterday, this week, this
month and this year.

  --json    Print one JSON document
</translation>
    </message>
    <message>
        <source>用法：tavrolin add

在浏览器中授权并添加一个 WorkBuddy 账号，并显示打开的授权地址。
</source>
        <translation>Usage: tavrolin add

Authorizes a WorkBuddy account in the browser and adds it, showing the address of
the authorization page it opened.
</translation>
    </message>
    <message>
        <source>用法：tavrolin save

把 WorkBuddy 当前登录、尚未保存的账号连同登录态存到 Tavrolin，不需要浏览器。
WorkBuddy 正在运行时，为此先退出它，存好后再启动。
</source>
        <translation>Usage: tavrolin save

Saves the unsaved account signed in to WorkBuddy to Tavrolin, with its sign-in,
without a browser. When WorkBuddy is running, quits it to do so and starts it again
afterwards.
</translation>
    </message>
    <message>
        <source>未知的命令“%1”。</source>
        <translation>Unknown command “%1”.</translation>
    </message>
    <message>
        <source>用法：tavrolin [命令]

不带命令时打开 Tavrolin 的窗口；Tavrolin 已在运行时，把它的窗口带到前面。
Tavrolin 正在运行时，命令由它执行，窗口随即显示结果。

命令：
  list [--json]            列出已保存的账号
  switch &lt;账号&gt;            切换到该账号（uid、uid 前缀或昵称）；
                           当前账号尚未保存时需 --save-current 或 --discard-current
  switch --most-credits    切换到剩余积分最多的账号
  credits [--json]         刷新并列出每个账号的剩余积分
  usage [--json]           当前账号各时段的积分与 Token 用量
  add                      在浏览器中授权并添加一个账号
  save                     把 WorkBuddy 当前登录的账号存到 Tavrolin

选项：
  -h, --help               显示帮助；tavrolin &lt;命令&gt; --help 显示该命令的帮助

退出码：0 成功，1 操作失败（原因在标准错误输出上），2 用法错误。
</source>
        <translation>Usage: tavrolin [command]

Without a command, opens the Tavrolin window; when Tavrolin is already running,
brings its window to the front. While Tavrolin is running, it carries out the
commands and its window shows the result.

Commands:
  list [--json]            List the saved accounts
  switch &lt;account&gt;         Switch to the account (uid, uid prefix or nickname);
                           needs --save-current or --discard-current when the
                           current account is not saved
  switch --most-credits    Switch to the account with the most credits left
  credits [--json]         Refresh and list the credits left on each account
  usage [--json]           Credits and tokens the current account used, by period
  add                      Authorize and add an account in the browser
  save                     Save the account signed in to WorkBuddy to Tavrolin

Options:
  -h, --help               Show help; tavrolin &lt;command&gt; --help for one command

Exit codes: 0 success, 1 failure (the reason is on standard error), 2 usage error.
</translation>
    </message>
    <message>
        <source>tavrolin：%1
运行“tavrolin --help”查看用法。
</source>
        <translation>tavrolin: %1
Run “tavrolin --help” for usage.
</translation>
    </message>
</context>
<context>
    <name>CommandRunner</name>
    <message>
        <source>还没有保存的账号。</source>
        <translation>No saved accounts yet.</translation>
    </message>
    <message>
        <source>%1 本次未能刷新，显示的是上次保存的积分。</source>
        <translation>%1 Not refreshed this time; showing the credits saved last.</translation>
    </message>
    <message>
        <source>未能取得任何账号的最新积分。</source>
        <translation>Could not fetch the latest credits of any account.</translation>
    </message>
    <message>
        <source>最新积分未能保存：%1</source>
        <translation>The latest credits could not be saved: %1</translation>
    </message>
    <message>
        <source>%1 已是当前账号。</source>
        <translation>%1 is already the current account.</translation>
    </message>
    <message>
        <source>%1 已是当前账号；WorkBuddy 没有在运行，已启动 WorkBuddy。</source>
        <translation>%1 is already the current account; WorkBuddy was not running and has been started.</translation>
    </message>
    <message>
        <source>WorkBuddy 当前登录的账号 %1 尚未保存，切换会丢失它的登录态。用 --save-current 先保存再切换，或用 --discard-current 直接切换。</source>
        <translation>The account signed in to WorkBuddy, %1, is not saved, and switching would lose its sign-in. Use --save-current to save it and then switch, or --discard-current to switch without saving.</translation>
    </message>
    <message>
        <source>WorkBuddy 当前登录的 %1（%2）尚未保存；tavrolin save 可保存它。</source>
        <translation>%1 (%2), signed in to WorkBuddy, is not saved; run tavrolin save to save it.</translation>
    </message>
    <message>
        <source>积分</source>
        <translation>Credits</translation>
    </message>
    <message>
        <source>该命令不能在这里执行。</source>
        <translation>This command cannot be carried out here.</translation>
    </message>
    <message>
        <source>Tavrolin 正在退出。</source>
        <translation>Tavrolin is quitting.</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>“%1”可指多个账号，请用更长的 uid 前缀或完整的 uid：</source>
        <translation>“%1” could mean more than one account. Use a longer uid prefix or the full uid:</translation>
    </message>
    <message>
        <source>找不到账号“%1”。已保存的账号：</source>
        <translation>No account named “%1”. Saved accounts:</translation>
    </message>
    <message>
        <source>没有剩余积分已知的账号。</source>
        <translation>No account has known credits left.</translation>
    </message>
    <message>
        <source>%1 的用量</source>
        <translation>Usage of %1</translation>
    </message>
    <message>
        <source>已在浏览器中打开授权页面：%1</source>
        <translation>Opened the authorization page in the browser: %1</translation>
    </message>
    <message>
        <source>请在浏览器中完成授权…</source>
        <translation>Finish the authorization in the browser…</translation>
    </message>
</context>
<context>
    <name>CryptoService</name>
    <message>
        <source>无法创建加密上下文。</source>
        <translation>Cannot create an encryption context.</translation>
    </message>
    <message>
        <source>无法获取安全随机数。</source>
        <translation>Cannot get secure random numbers.</translation>
    </message>
    <message>
        <source>加密失败。</source>
        <translation>Encryption failed.</translation>
    </message>
    <message>
        <source>解密失败：无法初始化解密。</source>
        <translation>Decryption failed: cannot start decrypting.</translation>
    </message>
    <message>
        <source>字段 %1 不是文本</source>
        <translation>Field %1 is not text</translation>
    </message>
    <message>
        <source>字段 %1 不是有效的 base64</source>
        <translation>Field %1 is not valid base64</translation>
    </message>
    <message>
        <source>不是有效的 base64</source>
        <translation>Not valid base64</translation>
    </message>
    <message>
        <source>不是有效的 UTF-8</source>
        <translation>Not valid UTF-8</translation>
    </message>
    <message>
        <source>不是有效的 JSON：%1</source>
        <translation>Not valid JSON: %1</translation>
    </message>
    <message>
        <source>密钥文件不是有效的 base64。</source>
        <translation>The key file is not valid base64.</translation>
    </message>
    <message>
        <source>生成的 DEK 长度必须为 32 字节。</source>
        <translation>A generated DEK must be 32 bytes long.</translation>
    </message>
    <message>
        <source>信封解析失败：%1</source>
        <translation>Could not read the envelope: %1</translation>
    </message>
    <message>
        <source>nonce 长度必须为 12 字节</source>
        <translation>The nonce must be 12 bytes long</translation>
    </message>
    <message>
        <source>校验标签长度必须为 16 字节</source>
        <translation>The authentication tag must be 16 bytes long</translation>
    </message>
    <message>
        <source>解密失败：%1</source>
        <translation>Decryption failed: %1</translation>
    </message>
    <message>
        <source>密文校验失败：数据被篡改或 DEK 不匹配。</source>
        <translation>The ciphertext failed its check: the data was altered or the DEK does not match.</translation>
    </message>
    <message>
        <source>解密失败：明文不是有效的 UTF-8</source>
        <translation>Decryption failed: the plaintext is not valid UTF-8</translation>
    </message>
    <message>
        <source>信封格式非法：顶层不是对象。</source>
        <translation>The envelope is malformed: its top level is not an object.</translation>
    </message>
    <message>
        <source>不支持的信封版本：%1</source>
        <translation>Unsupported envelope version: %1</translation>
    </message>
    <message>
        <source>不支持的算法：%1</source>
        <translation>Unsupported algorithm: %1</translation>
    </message>
</context>
<context>
    <name>CurrentBadge</name>
    <message>
        <source>当前账号</source>
        <translation>Current account</translation>
    </message>
</context>
<context>
    <name>DailyHeatmapBoard</name>
    <message>
        <source>上个月</source>
        <translation>Previous month</translation>
    </message>
    <message>
        <source>下个月</source>
        <translation>Next month</translation>
    </message>
    <message>
        <source>一</source>
        <comment>Monday</comment>
        <translation>M</translation>
    </message>
    <message>
        <source>二</source>
        <comment>Tuesday</comment>
        <translation>T</translation>
    </message>
    <message>
        <source>三</source>
        <comment>Wednesday</comment>
        <translation>W</translation>
    </message>
    <message>
        <source>四</source>
        <comment>Thursday</comment>
        <translation>T</translation>
    </message>
    <message>
        <source>五</source>
        <comment>Friday</comment>
        <translation>F</translation>
    </message>
    <message>
        <source>六</source>
        <comment>Saturday</comment>
        <translation>S</translation>
    </message>
    <message>
        <source>日</source>
        <comment>Sunday</comment>
        <translation>S</translation>
    </message>
</context>
<context>
    <name>DeleteAccountDialog</name>
    <message>
        <source>删除账号？</source>
        <translation>Delete Account?</translation>
    </message>
    <message>
        <source>将删除“%1”的本地登录信息。</source>
        <translation>The saved sign-in of “%1” will be deleted from this Mac.</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>EmptyAccounts</name>
    <message>
        <source>还没有保存任何账号</source>
        <translation>No saved accounts yet</translation>
    </message>
    <message>
        <source>打开 WorkBuddy 登录后，点这里把当前登录态存到 Tavrolin，之后就能一键来回切换。</source>
        <translation>Sign in to WorkBuddy, then click here to keep that sign-in in Tavrolin. After that, one click switches back and forth.</translation>
    </message>
    <message>
        <source>添加账号</source>
        <translation>Add Account</translation>
    </message>
</context>
<context>
    <name>InstanceChannel</name>
    <message>
        <source>正在运行的 Tavrolin 没有响应。</source>
        <translation>The running Tavrolin is not responding.</translation>
    </message>
    <message>
        <source>Tavrolin 未能执行该命令。</source>
        <translation>Tavrolin could not carry out the command.</translation>
    </message>
    <message>
        <source>请求超时。</source>
        <translation>The request timed out.</translation>
    </message>
    <message>
        <source>请求过长。</source>
        <translation>The request is too long.</translation>
    </message>
    <message>
        <source>无效的请求。</source>
        <translation>The request is not valid.</translation>
    </message>
    <message>
        <source>正在运行的 Tavrolin 的回答无法读取。</source>
        <translation>The answer of the running Tavrolin cannot be read.</translation>
    </message>
    <message>
        <source>Tavrolin 的套接字属于另一个用户，已拒绝连接。</source>
        <translation>Tavrolin’s socket belongs to another user; the connection was refused.</translation>
    </message>
    <message>
        <source>与正在运行的 Tavrolin 的连接已断开。</source>
        <translation>The connection to the running Tavrolin was lost.</translation>
    </message>
</context>
<context>
    <name>LowCreditsWatch</name>
    <message>
        <source>“%1”的剩余积分只有 %2，已低于 %3。</source>
        <translation>“%1” has only %2 credits left, below %3.</translation>
    </message>
    <message>
        <source>积分最多的账号是“%1”（%2）。</source>
        <translation> The account with the most credits is “%1” (%2).</translation>
    </message>
</context>
<context>
    <name>MenuBarIcon</name>
    <message>
        <source>切换到积分最多的账号</source>
        <translation>Switch to the Account with the Most Credits</translation>
    </message>
    <message>
        <source>打开 Tavrolin</source>
        <translation>Open Tavrolin</translation>
    </message>
    <message>
        <source>退出 Tavrolin</source>
        <translation>Quit Tavrolin</translation>
    </message>
    <message>
        <source>还没有保存的账号</source>
        <translation>No Saved Accounts Yet</translation>
    </message>
    <message>
        <source>正在读取账号…</source>
        <translation>Reading Accounts…</translation>
    </message>
</context>
<context>
    <name>MenuBarModel</name>
    <message>
        <source>已切换账号</source>
        <translation>Switched Accounts</translation>
    </message>
    <message>
        <source>切换失败</source>
        <translation>Switch Failed</translation>
    </message>
    <message>
        <source>剩余积分不多了</source>
        <translation>Credits Running Low</translation>
    </message>
</context>
<context>
    <name>MessageBanner</name>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>PageHeader</name>
    <message>
        <source>账号</source>
        <translation>Accounts</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>统计</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>通过浏览器授权 WorkBuddy 账号，之后可以快速切换。</source>
        <translation>Authorize WorkBuddy accounts in your browser, then switch between them quickly.</translation>
    </message>
    <message>
        <source>修改后立即保存，对窗口和菜单栏都生效。</source>
        <translation>Changes are saved at once and apply to the window and the menu bar.</translation>
    </message>
    <message>
        <source>本机记录会随 WorkBuddy 的使用情况自动更新。</source>
        <translation>This Mac&apos;s records update by themselves as you use WorkBuddy.</translation>
    </message>
</context>
<context>
    <name>ProcessRunner</name>
    <message>
        <source>无法运行程序: %1</source>
        <translation>Cannot run the program: %1</translation>
    </message>
</context>
<context>
    <name>SavedAccountCard</name>
    <message>
        <source>当前账号不能删除</source>
        <translation>The current account cannot be deleted</translation>
    </message>
    <message>
        <source>删除账号</source>
        <translation>Delete account</translation>
    </message>
    <message>
        <source>剩余积分</source>
        <translation>Credits left</translation>
    </message>
    <message>
        <source>切换中</source>
        <translation>Switching</translation>
    </message>
    <message>
        <source>切换</source>
        <translation>Switch</translation>
    </message>
</context>
<context>
    <name>SessionSyncService</name>
    <message>
        <source>不能为空</source>
        <translation>Must not be empty</translation>
    </message>
    <message>
        <source>未找到 workbuddy.db</source>
        <translation>workbuddy.db not found</translation>
    </message>
    <message>
        <source>无法备份 WorkBuddy 数据库。SQLite 库错误: %1；系统备份错误: %2</source>
        <translation>Cannot back up the WorkBuddy database. SQLite library error: %1; system backup error: %2</translation>
    </message>
    <message>
        <source>会话同步备份未生成</source>
        <translation>The session handover backup was not made</translation>
    </message>
    <message>
        <source>会话同步备份校验失败: %1</source>
        <translation>The session handover backup failed its check: %1</translation>
    </message>
    <message>
        <source>未找到系统 sqlite3</source>
        <translation>The system sqlite3 was not found</translation>
    </message>
    <message>
        <source>系统 sqlite3 备份失败</source>
        <translation>The system sqlite3 backup failed</translation>
    </message>
</context>
<context>
    <name>SettingsModel</name>
    <message>
        <source>设置未能保存：%1</source>
        <translation>The settings could not be saved: %1</translation>
    </message>
</context>
<context>
    <name>SettingsSection</name>
    <message>
        <source>积分不足提醒</source>
        <translation>Low-credits warning</translation>
    </message>
    <message>
        <source>当前账号的剩余积分低于下限时，菜单栏图标提醒一次，并指出积分最多的账号；积分回到下限以上后再次低于下限时才会再提醒。</source>
        <translation>When the current account&apos;s credits fall below the threshold, the menu bar icon warns once and names the account with the most credits. It warns again only after the credits have risen above the threshold and fallen below it once more.</translation>
    </message>
    <message>
        <source>提醒下限</source>
        <translation>Warn below</translation>
    </message>
    <message>
        <source>积分</source>
        <translation>credits</translation>
    </message>
</context>
<context>
    <name>Sidebar</name>
    <message>
        <source>账号</source>
        <translation>Accounts</translation>
    </message>
    <message>
        <source>统计</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
</context>
<context>
    <name>StartupErrorPage</name>
    <message>
        <source>Tavrolin 无法启动</source>
        <translation>Tavrolin Cannot Start</translation>
    </message>
</context>
<context>
    <name>StatisticsSection</name>
    <message>
        <source>积分</source>
        <translation>Credits</translation>
    </message>
</context>
<context>
    <name>UsageStatistics</name>
    <message>
        <source>今日</source>
        <translation>Today</translation>
    </message>
    <message>
        <source>昨日</source>
        <translation>Yesterday</translation>
    </message>
    <message>
        <source>本周</source>
        <translation>This Week</translation>
    </message>
    <message>
        <source>本月</source>
        <translation>This Month</translation>
    </message>
    <message>
        <source>三个月</source>
        <translation>3 Months</translation>
    </message>
    <message>
        <source>半年</source>
        <translation>6 Months</translation>
    </message>
    <message>
        <source>今年</source>
        <translation>This Year</translation>
    </message>
</context>
<context>
    <name>UsageStatisticsDisplay</name>
    <message>
        <source>yyyy年M月d日</source>
        <translation>MMMM d, yyyy</translation>
    </message>
    <message>
        <source>yyyy年M月</source>
        <translation>MMMM yyyy</translation>
    </message>
    <message>
        <source>最高单日 暂无记录</source>
        <translation>Busiest day: none yet</translation>
    </message>
    <message>
        <source>最高单日 %1 · %2</source>
        <translation>Busiest day: %1 · %2</translation>
    </message>
    <message>
        <source>M月d日</source>
        <translation>MMMM d</translation>
    </message>
    <message>
        <source>%1，%2%3</source>
        <translation>%1, %2 %3</translation>
    </message>
    <message>
        <source>星期一</source>
        <translation>Monday</translation>
    </message>
    <message>
        <source>星期二</source>
        <translation>Tuesday</translation>
    </message>
    <message>
        <source>星期三</source>
        <translation>Wednesday</translation>
    </message>
    <message>
        <source>星期四</source>
        <translation>Thursday</translation>
    </message>
    <message>
        <source>星期五</source>
        <translation>Friday</translation>
    </message>
    <message>
        <source>星期六</source>
        <translation>Saturday</translation>
    </message>
    <message>
        <source>星期日</source>
        <translation>Sunday</translation>
    </message>
    <message>
        <source>%1 · %2</source>
        <translation>%2, %1</translation>
    </message>
</context>
<context>
    <name>WebExchange</name>
    <message>
        <source>不是有效的 UTF-8</source>
        <translation>Not valid UTF-8</translation>
    </message>
</context>
<context>
    <name>WorkBuddyCreditsService</name>
    <message>
        <source>积分查询缺少账号凭据。</source>
        <translation>The credits query lacks the account’s credential.</translation>
    </message>
    <message>
        <source>积分请求超时。</source>
        <translation>The credits request timed out.</translation>
    </message>
    <message>
        <source>积分请求失败: %1</source>
        <translation>The credits request failed: %1</translation>
    </message>
    <message>
        <source>WorkBuddy 账号授权已失效。</source>
        <translation>The WorkBuddy account’s authorization has expired.</translation>
    </message>
    <message>
        <source>积分请求失败 (%1)。</source>
        <translation>The credits request failed (%1).</translation>
    </message>
    <message>
        <source>积分服务返回了无效数据。</source>
        <translation>The credits service returned data that is not valid.</translation>
    </message>
    <message>
        <source>积分服务返回中没有账号额度。</source>
        <translation>The credits service’s answer holds no account quota.</translation>
    </message>
</context>
<context>
    <name>WorkBuddyLauncher</name>
    <message>
        <source>无法停止 WorkBuddy。</source>
        <translation>Cannot stop WorkBuddy.</translation>
    </message>
    <message>
        <source>Tavrolin 无权让 WorkBuddy 退出：请在“系统设置 ▸ 隐私与安全性 ▸ 自动化”中允许 Tavrolin 控制 WorkBuddy，然后再试。</source>
        <translation>Tavrolin is not allowed to quit WorkBuddy. In System Settings ▸ Privacy &amp; Security ▸ Automation, allow Tavrolin to control WorkBuddy, then try again.</translation>
    </message>
    <message>
        <source>未找到 WorkBuddy.app。</source>
        <translation>WorkBuddy.app not found.</translation>
    </message>
    <message>
        <source>无法启动 WorkBuddy。</source>
        <translation>Cannot start WorkBuddy.</translation>
    </message>
</context>
<context>
    <name>WorkBuddyOAuthService</name>
    <message>
        <source>WorkBuddy 授权服务返回的数据不完整。</source>
        <translation>The WorkBuddy authorization service returned incomplete data.</translation>
    </message>
    <message>
        <source>WorkBuddy 授权链接无效。</source>
        <translation>The WorkBuddy authorization link is not valid.</translation>
    </message>
    <message>
        <source>WorkBuddy 授权账号信息不完整。</source>
        <translation>The authorized WorkBuddy account’s details are incomplete.</translation>
    </message>
    <message>
        <source>WorkBuddy 授权服务没有返回账号列表。</source>
        <translation>The WorkBuddy authorization service returned no account list.</translation>
    </message>
    <message>
        <source>WorkBuddy 浏览器授权超时。</source>
        <translation>The WorkBuddy authorization in the browser timed out.</translation>
    </message>
    <message>
        <source>WorkBuddy 授权服务返回了无效 JSON。</source>
        <translation>The WorkBuddy authorization service returned JSON that is not valid.</translation>
    </message>
    <message>
        <source>WorkBuddy 授权请求失败 (%1)</source>
        <translation>The WorkBuddy authorization request failed (%1)</translation>
    </message>
    <message>
        <source>无法打开 WorkBuddy 浏览器授权页面。</source>
        <translation>Cannot open the WorkBuddy authorization page in the browser.</translation>
    </message>
</context>
</TS>
