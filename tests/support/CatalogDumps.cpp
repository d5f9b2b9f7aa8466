/*
 * Builds CSV table dumps for tests and serves them gzip-compressed from the server held in m_tls.
 * Each table's text is its fixed header line plus data rows with CRLF line ends; writeDumps puts
 * them in files, while DumpSource keeps plain and compressed text per table and answers requests
 * for them. While the server runs, tests can swap rows, install a per-table handler or set a
 * Last-Modified value, and read back the requests and User-Agent values seen; one mutex guards
 * that shared state.
 */
#include "CatalogDumps.h"

#include <httplib.h>

namespace KestrovaTest {

namespace {

// Column header per table; dumpHeader, and through it dumpCSV and DumpSource, throws
// std::out_of_range for a table not listed here.
const std::map<std::string, std::string> headers = {
    { "themes", "id,name,parent_id" },
    { "colors", "id,name,rgb,is_trans,num_parts,num_sets,y1,y2" },
    { "part_categories", "id,name" },
    { "parts", "part_num,name,part_cat_id,part_material" },
    { "part_relationships", "rel_type,child_part_num,parent_part_num" },
    { "elements", "element_id,part_num,color_id,design_id" },
    { "minifigs", "fig_num,name,num_parts,img_url" },
    { "sets", "set_num,name,year,theme_id,num_parts,img_url" },
    { "inventories", "id,version,set_num" },
    { "inventory_parts", "inventory_id,part_num,color_id,quantity,is_spare,img_url" },
    { "inventory_sets", "inventory_id,set_num,quantity" },
    { "inventory_minifigs", "inventory_id,fig_num,quantity" },
};

} // namespace

Dumps defaultDumps()
{
    // The rows cover quoted fields with commas and doubled quotes, empty trailing fields, a
    // negative id, non-ASCII names, a leading space, and booleans spelled True, False, t and f.
    return {
        { "themes",
            "1,Technic,\r\n"
            "501,Gear,\r\n"
            "777,\"Bags, Totes, & Luggage\",501\r\n"
            "186,Castle,\r\n"
            "187,Lion Knights,186\r\n"
            "188,Lion Knights 2022,187\r\n" },
        { "colors",
            "-1,[Unknown],0033B2,False,0,0,,\r\n"
            "0,Black,05131D,False,100,10,1957,2026\r\n"
            "47,Trans-Clear,FCFCFC,True,10,5,1960,2026\r\n" },
        { "part_categories",
            "11,Bricks\r\n"
            "58,\"Stickers, Sheets\"\r\n" },
        { "parts",
            "3001,Brick 2 x 4,11,Plastic\r\n"
            "003381,Sticker Sheet for Set 663-1,58,Plastic\r\n"
            "2835pr0063,\"Tile Special 1 x 2 x 5/6 with Stud Hole in End with '\"\"' print\",15,Plastic\r\n"
            "5102c12.5,Hose Pneumatic 12.5L,11,Plastic\r\n" },
        { "part_relationships",
            "P,3001pr0001,3001\r\n"
            "B,3001a,3001\r\n"
            "A,3003,3001\r\n" },
        { "elements",
            "300121,3001,5,3001\r\n"
            "4157610,3001,-1,\r\n" },
        { "minifigs",
            "fig-014721, Duncan Idaho,4,https://cdn.rebrickable.com/media/sets/fig-014721.jpg\r\n"
            "fig-000001,Castle Knight,4,\r\n" },
        { "sets",
            "21166-1,\"The \"\"Abandoned\"\" Mine\",2019,501,248,https://cdn.rebrickable.com/media/sets/21166-1.jpg\r\n"
            "10305-1,Lion Knights' Castle,2022,188,4514,https://cdn.rebrickable.com/media/sets/10305-1.jpg\r\n"
            "6080-1,King's Castle,1984,186,410,\r\n"
            "80101-1,Pokémon Pikachu,2023,1,100,\r\n"
            "93959-OS,Creator Bag,2012,1,0,\r\n" },
        { "inventories",
            "1,1,21166-1\r\n"
            "2,1,10305-1\r\n"
            "3,2,10305-1\r\n"
            "4,1,6080-1\r\n" },
        { "inventory_parts",
            "1,3001,5,2,False,https://cdn.rebrickable.com/media/parts/elements/300121.jpg\r\n"
            "2,3001,0,1,False,\r\n"
            "3,3001,0,4,False,https://cdn.rebrickable.com/media/parts/ldraw/0/3001.png\r\n"
            "3,003381,-1,1,True,http://cdn.rebrickable.com/media/parts/photos/1/003381.jpg\r\n"
            "3,5102c12.5,47,2,t,\r\n"
            "4,3001,0,3,f,\r\n" },
        { "inventory_sets",
            "3,21166-1,1\r\n"
            "2,6080-1,2\r\n" },
        { "inventory_minifigs",
            "1,fig-014721,1\r\n"
            "3,fig-000001,2\r\n"
            "2,fig-000001,5\r\n" },
    };
}

const std::string &dumpHeader(const std::string &table)
{
    return headers.at(table);
}

std::string dumpCSV(const std::string &table, const std::string &lines)
{
    // Only the header gets a line end here, so rows must already end in CRLF: themes rows
    // "1,Technic,CRLF" become "id,name,parent_id CRLF 1,Technic, CRLF".
    return dumpHeader(table) + "\r\n" + lines;
}

void writeDumps(const std::filesystem::path &folder, const Dumps &dumps)
{
    for (const auto &[table, lines] : dumps)
        writeFile(folder / (table + ".csv"), dumpCSV(table, lines));
}

DumpSource::DumpSource(const Dumps &dumps)
{
    for (const auto &[table, lines] : dumps) {
        m_csv[table] = dumpCSV(table, lines);
        // The compressed copy is made once here, so each request sends stored bytes instead of
        // compressing again.
        m_gzip[table] = gzip(m_csv[table]);
    }
    // The pattern only admits lowercase letters and underscores as the table name, which becomes
    // capture group 1 in serve.
    m_tls.server().Get(R"(/media/downloads/([a-z_]+)\.csv\.gz)",
        [this](const httplib::Request &request, httplib::Response &response) { serve(request, response); });
}

DumpSource::~DumpSource()
{
    // Stops the server before the maps its handler reads are destroyed.
    m_tls.stop();
}

void DumpSource::setLines(const std::string &table, const std::string &lines)
{
    std::lock_guard lock(m_mutex);
    // Both copies are rebuilt under the lock, so readers never see one updated without the other.
    m_csv[table] = dumpCSV(table, lines);
    m_gzip[table] = gzip(m_csv[table]);
}

std::string DumpSource::csv(const std::string &table) const
{
    std::lock_guard lock(m_mutex);
    return m_csv.at(table);
}

void DumpSource::answer(const std::string &table, Handler handler)
{
    std::lock_guard lock(m_mutex);
    // A later call for the same table replaces the earlier handler.
    m_handlers[table] = std::move(handler);
}

void DumpSource::setLastModified(std::optional<std::string> value)
{
    std::lock_guard lock(m_mutex);
    // Passing nullopt stops the header from being sent.
    m_lastModified = std::move(value);
}

std::vector<std::string> DumpSource::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<std::string> DumpSource::userAgents() const
{
    std::lock_guard lock(m_mutex);
    return m_userAgents;
}

void DumpSource::serve(const httplib::Request &request, httplib::Response &response)
{
    const std::string table = request.matches[1];
    Handler handler;
    std::string body;
    std::optional<std::string> lastModified;
    {
        // Everything shared is copied under the lock, so a handler or the response building runs
        // without holding it.
        std::lock_guard lock(m_mutex);
        // Logged before any handler or 404 decision, so every request shows up, for example as
        // "GET themes".
        m_requests.push_back(request.method + " " + table);
        m_userAgents.push_back(request.get_header_value("User-Agent"));
        if (auto it = m_handlers.find(table); it != m_handlers.end())
            handler = it->second;
        if (auto it = m_gzip.find(table); it != m_gzip.end())
            body = it->second;
        else
            response.status = 404;
        lastModified = m_lastModified;
    }
    if (handler)
        return handler(request, response);
    if (response.status == 404)
        return;
    if (lastModified)
        response.set_header("Last-Modified", *lastModified);
    response.set_content(body, "application/gzip");
}

} // namespace KestrovaTest
