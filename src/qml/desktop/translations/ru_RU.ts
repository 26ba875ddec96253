<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>AbonentCell</name>
    <message>
        <source>Call default SIP abonent: </source>
        <translation>Позвонить SIP абоненту по умолчанию: </translation>
    </message>
    <message>
        <source>Phone keypad</source>
        <translation>Номеронабиратель</translation>
    </message>
    <message>
        <source>Off partner</source>
        <translation>Отключить собеседника</translation>
    </message>
    <message>
        <source>Properties...</source>
        <translation>Свойства...</translation>
    </message>
</context>
<context>
    <name>ApplicationWindowArea</name>
    <message>
        <source>Width, px</source>
        <translation>Ширина, px</translation>
    </message>
    <message>
        <source>Height, px</source>
        <translation>Высота, px</translation>
    </message>
    <message>
        <source>Enter login and password</source>
        <translation>Введите логин и пароль</translation>
    </message>
    <message>
        <source>Your password is expired! Please enter a new password!</source>
        <translation>Срок действия вашего пароля истек! Необходимо обновить пароль!</translation>
    </message>
</context>
<context>
    <name>FreeChannelArea</name>
    <message>
        <source>Reply</source>
        <translation>Ответ</translation>
    </message>
</context>
<context>
    <name>CrvDesktop::Ui::ValidationNoticeTranslator</name>
    <message>
        <source>Must be in interval between %1 and %2</source>
        <translation>Допустимо от %1 до %2</translation>
    </message>
</context>
<context>
    <name>CommonDialog</name>
    <message>
        <source>Yes</source>
        <translation>Да</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>CommonScreen</name>
    <message>
        <source>Title</source>
        <translation>Заголовок</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Назад</translation>
    </message>
</context>
<context>
    <name>DesktopApplication</name>
    <message>
        <source>Abonent</source>
        <translation>Абонент</translation>
    </message>
</context>
<context>
    <name>DialerArea</name>
    <message>
        <source>Dialer</source>
        <translation>Набор</translation>
    </message>
    <message>
        <source>Reсent</source>
        <translation>Недавние</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>Записи</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>Комментарий</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Call number?</source>
        <translation>Позвонить по номеру?</translation>
    </message>
    <message>
        <source>Call</source>
        <translation>Позвонить</translation>
    </message>
</context>
<context>
    <name>DialerScreen</name>
    <message>
        <source>Phone keypad</source>
        <translation>Телефонная клавиатура</translation>
    </message>
</context>
<context>
    <name>DialerWindow</name>
    <message>
        <source>Dialer</source>
        <translation>Номеронабиратель</translation>
    </message>
</context>
<context>
    <name>SipCallController</name>
    <message>
        <source>Incoming call from %1</source>
        <translation>Входящий вызов от %1</translation>
    </message>
    <message>
        <source>Outgoing call to %1</source>
        <translation>Исходящий вызов на %1</translation>
    </message>
    <message>
        <source>Ringback tone is played, waiting for the answer from %1</source>
        <translation>Идёт вызов, ожидание ответа от %1</translation>
    </message>
    <message>
        <source>Connected with %1</source>
        <translation>Соединено с %1</translation>
    </message>
    <message>
        <source>Disconnected from %1</source>
        <translation>Разъединено с %1</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Отключено</translation>
    </message>
    <message>
        <source>SIP registration error</source>
        <translation>Ошибка регистрации SIP</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>В сети</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Соединение</translation>
    </message>
    <message>
        <source>Conversation</source>
        <translation>Разговор</translation>
    </message>
</context>
<context>
    <name>SipCallPopup</name>
    <message>
        <source>Call management</source>
        <translation>Управление вызовом</translation>
    </message>
    <message>
        <source>Abonent </source>
        <translation>Абонент </translation>
    </message>
    <message>
        <source>Call start:</source>
        <translation>Начало вызова:</translation>
    </message>
    <message>
        <source>Call end:</source>
        <translation>Конец вызова:</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
</context>
<context>
    <name>SipCallScreen</name>
    <message>
        <source>Call management</source>
        <translation>Управление вызовом</translation>
    </message>
    <message>
        <source>Abonent </source>
        <translation>Абонент </translation>
    </message>
    <message>
        <source>Call start:</source>
        <translation>Начало вызова:</translation>
    </message>
    <message>
        <source>Call end:</source>
        <translation>Конец вызова:</translation>
    </message>
</context>
<context>
    <name>SettingsWindowArea</name>
    <message>
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Сеть</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Звук</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Применить</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Внимание</translation>
    </message>
    <message>
        <source>Apply unsaved changes?</source>
        <translation>Применить несохранённые изменения?</translation>
    </message>
    <message>
        <source>There are invalid changes, would you like to reset all changes?</source>
        <translation>Есть недопустимые изменения. Сбросить все изменения?</translation>
    </message>
    <message>
        <source>Not every value was stored as entered. The settings show what is stored.</source>
        <translation>Не все значения сохранены как введены. Настройки показывают сохранённые.</translation>
    </message>
    <message>
        <source>%1: %2 not stored, %3 kept</source>
        <translation>%1: %2 не сохранено, оставлено %3</translation>
    </message>
    <message>
        <source>on</source>
        <translation>вкл.</translation>
    </message>
    <message>
        <source>off</source>
        <translation>выкл.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Server A IP (Net 1)</source>
        <translation>IP сервера A (сеть 1)</translation>
    </message>
    <message>
        <source>Server A IP (Net 2)</source>
        <translation>IP сервера A (сеть 2)</translation>
    </message>
    <message>
        <source>Server A JSON port</source>
        <translation>JSON-порт сервера A</translation>
    </message>
    <message>
        <source>Server B IP (Net 1)</source>
        <translation>IP сервера B (сеть 1)</translation>
    </message>
    <message>
        <source>Server B IP (Net 2)</source>
        <translation>IP сервера B (сеть 2)</translation>
    </message>
    <message>
        <source>Server B JSON port</source>
        <translation>JSON-порт сервера B</translation>
    </message>
    <message>
        <source>Auto self IP</source>
        <translation>Собственный IP автоматически</translation>
    </message>
    <message>
        <source>Desktop IP (Net 1)</source>
        <translation>IP клиента (сеть 1)</translation>
    </message>
    <message>
        <source>Mask (Net 1)</source>
        <translation>Маска (сеть 1)</translation>
    </message>
    <message>
        <source>Desktop IP (Net 2)</source>
        <translation>IP клиента (сеть 2)</translation>
    </message>
    <message>
        <source>Mask (Net 2)</source>
        <translation>Маска (сеть 2)</translation>
    </message>
    <message>
        <source>Desktop RTP port</source>
        <translation>RTP-порт клиента</translation>
    </message>
    <message>
        <source>Path to the audio logs directory</source>
        <translation>Путь к папке аудиожурналов</translation>
    </message>
    <message>
        <source>Use self RTP queue params</source>
        <translation>Собственные параметры очереди RTP</translation>
    </message>
    <message>
        <source>RTP delay size (ms)</source>
        <translation>Задержка RTP (мс)</translation>
    </message>
    <message>
        <source>RTP delay size max (ms)</source>
        <translation>Максимальная задержка RTP (мс)</translation>
    </message>
    <message>
        <source>RTP audio data length (ms)</source>
        <translation>Длина аудиоданных RTP (мс)</translation>
    </message>
    <message>
        <source>Streaming protocol</source>
        <translation>Протокол потока</translation>
    </message>
    <message>
        <source>Record queue size (ms)</source>
        <translation>Размер очереди записи (мс)</translation>
    </message>
    <message>
        <source>Playback queue size (ms)</source>
        <translation>Размер очереди воспроизведения (мс)</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Стерео</translation>
    </message>
    <message>
        <source>Enable echo cancellation</source>
        <translation>Включить эхоподавление</translation>
    </message>
    <message>
        <source>Enable gain control</source>
        <translation>Включить регулировку усиления</translation>
    </message>
    <message>
        <source>Transient Suppression</source>
        <translation>Подавление переходных помех</translation>
    </message>
    <message>
        <source>Enable noise suppression</source>
        <translation>Включить шумоподавление</translation>
    </message>
    <message>
        <source>Local audio settings</source>
        <translation>Локальные настройки звука</translation>
    </message>
    <message>
        <source>Capture device</source>
        <translation>Устройство записи</translation>
    </message>
    <message>
        <source>Playback device</source>
        <translation>Устройство воспроизведения</translation>
    </message>
    <message>
        <source>Noise reduction level</source>
        <translation>Уровень шумоподавления</translation>
    </message>
    <message>
        <source>Connection state</source>
        <translation>Состояние подключения</translation>
    </message>
    <message>
        <source>Active server</source>
        <translation>Активный сервер</translation>
    </message>
    <message>
        <source>Audio devices state</source>
        <translation>Состояние аудиоустройств</translation>
    </message>
    <message>
        <source>RTP stream state</source>
        <translation>Состояние потока RTP</translation>
    </message>
    <message>
        <source>Voice address</source>
        <translation>Адрес голоса</translation>
    </message>
    <message>
        <source>Layout columns</source>
        <translation>Столбцы раскладки</translation>
    </message>
    <message>
        <source>Layout rows</source>
        <translation>Строки раскладки</translation>
    </message>
    <message>
        <source>Use cell as button</source>
        <translation>Ячейка как кнопка</translation>
    </message>
    <message>
        <source>Unique device ID</source>
        <translation>Уникальный ID устройства</translation>
    </message>
    <message>
        <source>Device name</source>
        <translation>Имя устройства</translation>
    </message>
    <message>
        <source>Unique abonent ID</source>
        <translation>Уникальный ID абонента</translation>
    </message>
    <message>
        <source>Abonent name</source>
        <translation>Имя абонента</translation>
    </message>
    <message>
        <source>Build release</source>
        <translation>Версия сборки</translation>
    </message>
    <message>
        <source>Build date</source>
        <translation>Дата сборки</translation>
    </message>
    <message>
        <source>Build full info</source>
        <translation>Полные сведения о сборке</translation>
    </message>
    <message>
        <source>Open dialer on startup</source>
        <translation>Открывать номеронабиратель при запуске</translation>
    </message>
    <message>
        <source>Interface Language</source>
        <translation>Язык интерфейса</translation>
    </message>
    <message>
        <source>Dialer window behavior</source>
        <translation>Поведение окна номеронабирателя</translation>
    </message>
    <message>
        <source>Third-party licenses</source>
        <translation>Сторонние лицензии</translation>
    </message>
    <message>
        <source>Logs</source>
        <translation>Журналы</translation>
    </message>
    <message>
        <source>Change password</source>
        <translation>Сменить пароль</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Download source</source>
        <translation>Скачать исходный код</translation>
    </message>
    <message>
        <source>License: </source>
        <translation>Лицензия: </translation>
    </message>
    <message>
        <source> &lt;hide&gt;</source>
        <translation> &lt;скрыть&gt;</translation>
    </message>
    <message>
        <source> &lt;show&gt;</source>
        <translation> &lt;показать&gt;</translation>
    </message>
</context>
<context>
    <name>PartnerPropertiesController</name>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Partner type</source>
        <translation>Тип собеседника</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>Self state</source>
        <translation>Своё состояние</translation>
    </message>
    <message>
        <source>Partner state</source>
        <translation>Состояние собеседника</translation>
    </message>
    <message>
        <source>Network status</source>
        <translation>Сетевой статус</translation>
    </message>
    <message>
        <source>Control capabilities</source>
        <translation>Возможности управления</translation>
    </message>
    <message>
        <source>Device type</source>
        <translation>Тип устройства</translation>
    </message>
    <message>
        <source>Software client OS</source>
        <translation>ОС программного клиента</translation>
    </message>
    <message>
        <source>SIP status</source>
        <translation>SIP статус</translation>
    </message>
    <message>
        <source>SIP default address</source>
        <translation>SIP адрес по умолчанию</translation>
    </message>
</context>
<context>
    <name>PartnerPropertiesPopup</name>
    <message>
        <source>Partner information</source>
        <translation>Информация о собеседнике</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
</context>
<context>
    <name>PartnerPropertiesScreen</name>
    <message>
        <source>Partner information</source>
        <translation>Информация о собеседнике</translation>
    </message>
</context>
<context>
    <name>CrvDesktop::QmlBridge</name>
    <message>
        <source>Connected, active</source>
        <translation>Подключено, активно</translation>
    </message>
    <message>
        <source>Connected, inactive</source>
        <translation>Подключено, неактивно</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Отключено</translation>
    </message>
    <message>
        <source>Inactive</source>
        <translation>Неактивно</translation>
    </message>
    <message>
        <source>Capture: </source>
        <translation>Захват: </translation>
    </message>
    <message>
        <source>error: </source>
        <translation>ошибка: </translation>
    </message>
    <message>
        <source>the device does not support the audio format (details in the log)</source>
        <translation>устройство не поддерживает формат звука (подробности в журнале)</translation>
    </message>
    <message>
        <source>the device is not available (details in the log)</source>
        <translation>устройство недоступно (подробности в журнале)</translation>
    </message>
    <message>
        <source>the device does not work (details in the log)</source>
        <translation>устройство не работает (подробности в журнале)</translation>
    </message>
    <message>
        <source>The layout needs at least one column and one row.</source>
        <translation>В раскладке должны быть хотя бы один столбец и одна строка.</translation>
    </message>
    <message>
        <source>The layout must keep room for the conversation in row %1, column %2.</source>
        <translation>В раскладке должно остаться место для разговора в строке %1, столбце %2.</translation>
    </message>
    <message>
        <source>The layout must keep room for every conversation shown.</source>
        <translation>В раскладке должно остаться место для каждого показанного разговора.</translation>
    </message>
    <message>
        <source>Playback: </source>
        <translation>Воспроизведение: </translation>
    </message>
    <message>
        <source>waiting for RTP parameters</source>
        <translation>ожидание параметров RTP</translation>
    </message>
    <message>
        <source>none</source>
        <translation>нет</translation>
    </message>
    <message>
        <source> (automatic)</source>
        <translation> (автоматически)</translation>
    </message>
    <message>
        <source>compiled against: %1, run-time: %2</source>
        <translation>собрано с: %1, во время работы: %2</translation>
    </message>
</context>
</TS>
