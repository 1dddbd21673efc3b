// The peer of `tolvane-cli create` in bench/jackcess.sh: the same work done
// with the Jackcess library. Reads a key list (one key a line), makes each
// key's entry digest (SHA-512 of the key followed by the ID string, in
// Windows-1252, as lower-case hexadecimal) and writes them with addRows into
// table Hash of a new Jet 4 database of the registration files' shape (ID, an
// AutoNumber with the primary key and a second index; SerialHash, text of up
// to 255 characters, compressed), then closes it.
//   java -cp JACKCESS_JAR:COMMONS_JARS:CLASSES JackcessCreate KEYS OUTPUT.mdb
import com.healthmarketscience.jackcess.ColumnBuilder;
import com.healthmarketscience.jackcess.Database;
import com.healthmarketscience.jackcess.DatabaseBuilder;
import com.healthmarketscience.jackcess.DataType;
import com.healthmarketscience.jackcess.IndexBuilder;
import com.healthmarketscience.jackcess.Table;
import com.healthmarketscience.jackcess.TableBuilder;

import java.io.BufferedReader;
import java.io.File;
import java.nio.charset.Charset;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.security.MessageDigest;
import java.util.ArrayList;
import java.util.List;

public class JackcessCreate {
    private static final int BATCH = 10000;

    public static void main(String[] args) throws Exception {
        final Charset ansi = Charset.forName("windows-1252");
        final byte[] id = "FullVersion".getBytes(ansi);
        final MessageDigest sha512 = MessageDigest.getInstance("SHA-512");
        final char[] digits = "0123456789abcdef".toCharArray();
        try (Database db = new DatabaseBuilder(new File(args[1])).setFileFormat(Database.FileFormat.V2000).setAutoSync(false).create()) {
            Table hash = new TableBuilder("Hash")
                .addColumn(new ColumnBuilder("ID", DataType.LONG).setAutoNumber(true))
                .addColumn(new ColumnBuilder("SerialHash", DataType.TEXT).setLengthInUnits(255).setCompressedUnicode(true))
                .addIndex(new IndexBuilder(IndexBuilder.PRIMARY_KEY_NAME).addColumns("ID").setPrimaryKey())
                .addIndex(new IndexBuilder("ID").addColumns("ID"))
                .toTable(db);
            List<Object[]> rows = new ArrayList<>(BATCH);
            char[] hex = new char[128];
            try (BufferedReader in = Files.newBufferedReader(Paths.get(args[0]), ansi)) {
                for (String key; (key = in.readLine()) != null; ) {
                    if (key.isEmpty()) continue;
                    sha512.update(key.getBytes(ansi));
                    sha512.update(id);
                    byte[] d = sha512.digest();
                    for (int i = 0; i < d.length; ++i) {
                        hex[2 * i] = digits[(d[i] >> 4) & 0xF];
                        hex[2 * i + 1] = digits[d[i] & 0xF];
                    }
                    rows.add(new Object[] {null, new String(hex)});
                    if (rows.size() == BATCH) {
                        hash.addRows(rows);
                        rows.clear();
                    }
                }
            }
            hash.addRows(rows);
        }
    }
}
