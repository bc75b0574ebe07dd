<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>StartupErrors</name>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>cannot create the Tavelind store (class clsKestrum, %1): the class is not registered for this user.</source>
        <translation>无法创建Tavelind存储（类clsKestrum，%1）：当前用户未注册该类。</translation>
    </message>
    <message>
        <source>cannot create the Tavelind store (class clsKestrum, %1): the registered library could not be loaded or could not create the store (error %2).</source>
        <translation>无法创建Tavelind存储（类clsKestrum，%1）：已注册的库无法加载，或无法创建存储（错误 %2）。</translation>
    </message>
    <message>
        <source>The registry names the library %1 for the class.</source>
        <translation>注册表中该类对应的库为 %1。</translation>
    </message>
    <message>
        <source>The registry names the library %1 for the class; that file is missing.</source>
        <translation>注册表中该类对应的库为 %1，但该文件不存在。</translation>
    </message>
    <message>
        <source>The registration lives under $XDG_DATA_HOME (by default ~/.local/share). Register the library with</source>
        <translation>注册信息保存在 $XDG_DATA_HOME 下（默认为 ~/.local/share）。请用以下命令注册该库：</translation>
    </message>
    <message>
        <source>or, in the source tree, build, register and start the viewer in one step with</source>
        <translation>或者在源代码树中，用以下命令一步完成构建、注册并启动查看器：</translation>
    </message>
    <message>
        <source>run-time error at start: </source>
        <translation>启动时运行错误：</translation>
    </message>
</context>
<context>
    <name>kestrum</name>
    <message>
        <source>Shows Tavelind&apos;s reference documentation, and saved stores.</source>
        <translation>显示Tavelind的参考文档和已保存的存储。</translation>
    </message>
    <message>
        <source>A saved store to show, read-only.</source>
        <translation>要以只读方式显示的已保存存储。</translation>
    </message>
    <message>
        <source>run-time error: </source>
        <translation>运行时错误：</translation>
    </message>
</context>
<context>
    <name>kestrum::frmclsKestrum</name>
    <message>
        <source>Open a store</source>
        <translation>打开存储</translation>
    </message>
    <message>
        <source>Stores (*.tvs);;All files (*)</source>
        <translation>存储文件 (*.tvs);;所有文件 (*)</translation>
    </message>
</context>
<context>
    <name>kestrum::StoreBrowser</name>
    <message>
        <source>Position</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>种类</translation>
    </message>
    <message>
        <source>value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>any property name</source>
        <translation>任意属性名</translation>
    </message>
    <message>
        <source>Find Next</source>
        <translation>查找下一个</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>查找</translation>
    </message>
    <message>
        <source>in</source>
        <translation>于</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>向下</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>向上</translation>
    </message>
    <message>
        <source>String</source>
        <translation>字符串</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>数字</translation>
    </message>
    <message>
        <source>Boolean</source>
        <translation>布尔值</translation>
    </message>
    <message>
        <source>Not found.</source>
        <translation>未找到。</translation>
    </message>
    <message>
        <source>Current object</source>
        <translation>当前对象</translation>
    </message>
    <message>
        <source>(in no type)</source>
        <translation>（不属于任何类型）</translation>
    </message>
    <message>
        <source>Type %1</source>
        <translation>类型 %1</translation>
    </message>
    <message>
        <source>Object %1</source>
        <translation>对象 %1</translation>
    </message>
    <message>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <source>A Boolean is True or False.</source>
        <translation>布尔值只能是 True 或 False。</translation>
    </message>
    <message>
        <source>"%1" is not a number.</source>
        <translation>“%1”不是数字。</translation>
    </message>
</context>
</TS>
